#pragma once
// Reads back the PDF files pdfWRITER makes (and plain files like them): the objects through the
// cross-reference table, or by looking for "n g obj" when the table is damaged; streams undone through
// their filters; the page tree. Every offset, length and count is checked against the bytes: malformed
// input gives a clear error or a partial result, never a crash.

#include "pdf/pdf_objects.h"

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::pdf {

// Decoded streams stop at this size: a stream that would grow larger is refused.
inline constexpr size_t kMaxStreamBytes = 256u << 20;

struct PdfPage {
    std::array<double, 4> mediaBox{0, 0, 612, 792}; // llx lly urx ury, points
    int rotate = 0;                                 // 0, 90, 180 or 270
    PdfValue resources;                             // a dictionary (references inside stay unresolved)
    std::vector<int> contents;                      // content stream objects, in order
    double width() const { return mediaBox[2] - mediaBox[0]; }
    double height() const { return mediaBox[3] - mediaBox[1]; }
};

class PdfFile {
public:
    // Reads the file's objects and pages; false with `error` set when it has no usable page tree. The
    // bytes are kept.
    bool open(std::string bytes, std::string& error);

    const std::vector<PdfPage>& pages() const { return pages_; }
    // True when the cross-reference table was unusable and the objects were found by scanning.
    bool repaired() const { return repaired_; }

    // The object `number` (its dictionary for a stream), or Null.
    const PdfValue& object(int number) const;
    // A reference's object (followed through chains of references), or the value itself.
    const PdfValue& resolve(const PdfValue& value) const;
    bool isStream(int number) const;
    // The stream's bytes undone through its filters, up to a last /DCTDecode which is kept (JPEG bytes).
    // False with `error` set when the stream is missing or a filter fails.
    bool streamData(int number, std::string& out, std::string& error) const;
    // The stream's bytes as stored.
    std::string_view rawStream(int number) const;

private:
    struct Entry {
        PdfValue value;
        size_t streamAt = 0, streamLength = 0;
        bool stream = false;
    };
    bool readTable(std::map<int, size_t>& offsets);
    void scanObjects(std::map<int, size_t>& offsets) const;
    bool readObject(int number, size_t at, Entry& entry) const;
    void readPages(const PdfValue& node, const PdfPage& inherited, int depth, std::vector<int>& seen);

    std::string bytes_;
    std::map<int, Entry> objects_;
    std::vector<PdfPage> pages_;
    PdfValue trailer_;
    bool repaired_ = false;
};

} // namespace tuk::pdf

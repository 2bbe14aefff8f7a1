#pragma once
// Joins PDF files into one, page after page, streaming: each file's pages and the objects they use are
// written as the file is added, then the file is dropped. Streams are copied as stored. For two-sided
// printing each file's pages can be followed by a blank page when their count is odd. The result has no
// PDF/A claims, outlines or metadata of its parts.

#include "pdf/output_sink.h"

#include <map>
#include <string>
#include <vector>

namespace tuk::pdf {

class PdfJoiner {
public:
    // `evenPages`: a file of an odd number of pages gets a blank page after its last.
    PdfJoiner(OutputSink& sink, bool evenPages);

    // Adds the pages of a file; false with `error` set when it cannot be read (nothing of it is written) or
    // a write failed.
    bool add(std::string bytes, std::string& error);
    // Writes the page tree, the catalog and the cross-reference table; false when a write failed.
    bool finish();

    size_t pageCount() const { return kids_.size(); }

private:
    static constexpr int kPageTree = 1, kCatalog = 2;

    void put(std::string_view bytes);
    void beginObject(int number);

    OutputSink& sink_;
    bool evenPages_;
    size_t written_ = 0;
    int next_ = 3;                  // the next free object number
    std::map<int, size_t> offsets_; // of every object written
    std::vector<int> kids_;         // the pages, in order
    bool good_ = true;
};

} // namespace tuk::pdf

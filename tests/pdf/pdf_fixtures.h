#pragma once
// Helpers of the writer's tests: repeatable writers, external PDF readers, JPEG and inflate checks.

#include "pdf/writer.h"
#include "tests/support/temp_dir.h"

#include <string>
#include <string_view>
#include <vector>

namespace tuk::test {

// Fixed creation time 2026-12-11 14:05:09 and resource prefix "A1F2C3+" (number 1F2C3).
void makeRepeatable(pdf::pdfWRITER& w);
inline constexpr std::string_view kPrefix = "A1F2C3+";

// Output of a shell command (standard error included) and its exit status.
struct ToolResult {
    int status = -1;
    std::string output;
};
ToolResult runTool(const std::string& command);

// Writes bytes to a file in dir and returns its name.
std::string saveFile(const TempDir& dir, std::string_view name, std::string_view bytes);

// A baseline JPEG of the given size (1 or 3 components) with a gradient, encoded by libjpeg.
std::string makeJpeg(int width, int height, int components = 3, int quality = 85);

// The bytes between "stream\n" and "\nendstream" of every stream, in file order, with their dictionaries.
struct RawStream {
    std::string dictionary;
    std::string data;
};
std::vector<RawStream> streamsOf(const std::string& pdf);
// zlib's inflate of data; false when it is not a complete zlib stream.
bool inflateZlib(std::string_view data, std::string& out);

// A word found by pdftotext -bbox, positions in points from the top-left corner.
struct Word {
    std::string text;
    double xMin, yMin, xMax, yMax;
};
std::vector<Word> wordsOf(const std::string& pdfPath);

inline constexpr double kMm = 2.8346455;

// A repeatable writer in millimetres on A4 that writes to memory.
struct MemoryDoc {
    pdf::pdfWRITER w;
    pdf::StringSink sink;
    explicit MemoryDoc(bool millimetres = true);
    // EndDoc, and the bytes written.
    std::string finish();
};

// The part of a document's bytes from the first "BT" or drawing line: the uncompressed content of its pages.
std::string contentOf(const std::string& pdf);

// qpdf --check on the bytes saved in dir; the status is 0 for a clean file.
ToolResult qpdfCheck(const TempDir& dir, const std::string& bytes, std::string_view name = "check.pdf");

} // namespace tuk::test

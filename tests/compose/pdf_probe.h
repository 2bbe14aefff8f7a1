#pragma once
// Reads composed PDF files back with real readers (pdftotext -bbox, qpdf --check, pdfimages -list,
// pdffonts) and finds texts at their places. Positions are millimetres from the top-left corner of the page.

#include "config/context.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::test {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

// Output and exit status of a shell command.
struct ToolOutput {
    int status = -1;
    std::string text;
};
ToolOutput runCommand(const std::string& command);
// A file's core name (Windows-1252) as a quoted shell argument.
std::string shellQuoted(const std::string& coreName);

// One word of pdftotext -bbox (UTF-8 text), its box in millimetres.
struct WordBox {
    std::string text;
    double left, top, right, bottom;
};
using PageWords = std::vector<WordBox>;

// File names are core text (Windows-1252), as the composers report them.
std::vector<PageWords> readWords(const std::string& pdf);

// The standard faces the letters use; their descent decides where the baseline is in a word's box.
enum class Face { Times, Courier, Arial };

// A text found as consecutive words of one line.
struct TextBox {
    double left, right, top, bottom;
    double baseline(Face face) const;
};

// Every place where the blank-separated words of `text` stand together on one line.
std::vector<TextBox> findAll(const PageWords& page, std::string_view text);

enum class Align { Left = 1, Right = 2, Centre = 4 };

// Passes when `text` stands on the page with its baseline at y and starting at, ending at or centred on x
// (within `tolerance` mm).
::testing::AssertionResult textAt(const PageWords& page, std::string_view text, double x, double y,
                                  Align align, Face face, double tolerance = 0.1);

// One text a page must show: UTF-8, the x of its alignment point and the y of its baseline in millimetres.
struct ExpectedText {
    const char* text;
    double x, y;
    Align align;
    Face face;
};

// The words of a page joined by blanks, for "contains" checks.
std::string pageText(const PageWords& page);

// qpdf --check: status 0 for a clean file; the output is kept for the failure message.
ToolOutput qpdfCheck(const std::string& pdf);

// pdfimages -list: one entry per drawing of a picture.
struct ImageUse {
    int page = 0;
    int width = 0, height = 0;
    int object = 0;
};
std::vector<ImageUse> listImages(const std::string& pdf);
// Pictures of the file, each counted once however many pages draw it.
size_t distinctImages(const std::vector<ImageUse>& uses);

// Base font names that pdffonts lists, without a subset tag, sorted.
std::vector<std::string> fontNames(const std::string& pdf);

// A program folder with the shipped letter pictures, the three letter layouts at their defaults and the
// output folders of DIFFIDE, NEGOZIAZIONI and PREAVVISI pointing at its "out" folder.
struct LetterFolder {
    LetterFolder();
    std::string outFile(std::string_view name) const { return out + std::string(name); }

    TempDir dir;
    FakeOperator op;
    FixedClock clock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    Context ctx{dir.folder(), op, clock};
    std::string out; // with its trailing separator
};

} // namespace tuk::test

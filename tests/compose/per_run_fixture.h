#pragma once
// A program folder with the shipped pictures and OCR-B font, the built-in options and an output folder,
// for composing SOLLECITI and PROMEMORIA runs; plus helpers that lay out rows as the readers do.

#include "common/fs_name.h"
#include "compose/pdf_probe.h"
#include "config/context.h"
#include "config/options.h"
#include "config/work_paths.h"
#include "spool/model.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace tuk::test {

inline constexpr double kCourierCharMm = 6 * 25.4 / 72; // Courier 10 pt: 0.6 em

struct PerRunFixture : ::testing::Test {
    TempDir dir;
    FakeOperator op;
    FixedClock clock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    Context ctx{dir.folder(), op, clock};
    Model model;

    void SetUp() override {
        namespace fs = std::filesystem;
        for (const char* sub : {"__img", "__font"})
            fs::create_directory_symlink(fs::path(TUK_DATA_DIR) / sub, dir.path() / sub);
        fs::create_directories(dir.path() / "out");
        defineMainOptions(ctx.options);
        ctx.options.reset(ctx.settingsEnv());
        defineWorkPaths(ctx.paths);
        ctx.paths.reset(ctx.settingsEnv());
        saDST(ctx) = psDST(ctx) = outFolder();
    }

    std::string outFolder() const { return dir.folder() + "out" + kSep; }

    void setOption(const char* key, float value) { ctx.options.at(key).number = value; }

    void addRow(std::string_view text) { model.addRow(RowCode::None, text); }
    void startDocument(uint32_t number) { model.addRow(RowCode::DocNumber, newDocMarker(), number); }
    void endDocument() { model.addRow(RowCode::None, endDocMarker()); }
    void tickOnly(size_t first, size_t last) {
        for (size_t i = 0; i < model.rowCount(); ++i)
            model.setRowTicked(i, i >= first && i <= last);
    }
};

// The shipped OCR-B's descent over its ascent plus descent (850 and 304 units).
inline constexpr double kOcrbDescentShare = 304.0 / (850 + 304);

// A text turned a quarter to run up the page: the box of its words and its baseline's x.
struct UpwardText {
    WordBox box;
    double baseline;
};

// Every place where the blank-separated words of `text` stand in one column one above the other; the
// baseline lies inside the column's right edge by the descent.
inline std::vector<UpwardText> findUpward(const PageWords& page, std::string_view text) {
    std::vector<std::string> wanted;
    for (size_t from = 0; from < text.size();) {
        const size_t blank = std::min(text.find(' ', from), text.size());
        if (blank > from) wanted.emplace_back(text.substr(from, blank - from));
        from = blank + 1;
    }
    std::vector<UpwardText> found;
    if (wanted.empty()) return found;
    for (const WordBox& first : page) {
        if (first.text != wanted[0]) continue;
        // Each further word: the nearest one above the previous word in the same column.
        const WordBox* previous = &first;
        for (size_t k = 1; k < wanted.size() && previous; ++k) {
            const WordBox* next = nullptr;
            for (const WordBox& w : page)
                if (w.text == wanted[k] && std::abs(w.right - first.right) < 0.05 &&
                    w.bottom <= previous->top && (!next || w.bottom > next->bottom))
                    next = &w;
            previous = next;
        }
        if (!previous) continue;
        WordBox box = first;
        box.top = previous->top;
        box.text = std::string(text);
        found.push_back({box, first.right - (first.right - first.left) * kOcrbDescentShare});
    }
    return found;
}

// The text running up the page from (x, y), y being where it starts.
inline std::optional<UpwardText> upwardText(const PageWords& page, std::string_view text, double x, double y,
                                            double tolerance = 0.1) {
    for (const UpwardText& t : findUpward(page, text))
        if (std::abs(t.baseline - x) <= tolerance && std::abs(t.box.bottom - y) <= tolerance) return t;
    return std::nullopt;
}

inline ::testing::AssertionResult upwardTextAt(const PageWords& page, std::string_view text, double x,
                                               double y, double tolerance = 0.1) {
    if (text.empty()) return ::testing::AssertionFailure() << "nothing to look for";
    if (upwardText(page, text, x, y, tolerance)) return ::testing::AssertionSuccess();
    std::string seen;
    for (const UpwardText& t : findUpward(page, text))
        seen += " (" + std::to_string(t.baseline) + ", " + std::to_string(t.box.bottom) + ")";
    return ::testing::AssertionFailure() << "\"" << text << "\" wanted upward from (" << x << ", " << y
                                         << "), found at" << (seen.empty() ? " nowhere" : seen);
}

} // namespace tuk::test

/*
 * Loads spool fixtures from the TUK_SPOOL_FIXTURES folder, runs the reader that a test names by
 * kind on them, and reduces a loaded model to its dump records so that a test can compare them
 * with a checked dump. readFixture reads the bytes, readKind fills a Model from them, and
 * modelRecords turns that Model into text.
 */
#include "reader_fixture.h"

#include "spool/diffide_tree.h"
#include "spool/dump.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <stdexcept>

namespace tuk::test {

std::string fixturePath(std::string_view name) {
    return std::string(TUK_SPOOL_FIXTURES) + "/" + std::string(name);
}

std::string readFixture(std::string_view name) {
    // A missing fixture must fail the test, not read as an empty spool that every reader accepts.
    std::error_code ec;
    // Checking the path first turns a missing fixture into an exception that fails the test,
    // rather than an empty string that any reader would load without complaint.
    if (!std::filesystem::is_regular_file(fixturePath(name), ec))
        throw std::runtime_error("missing fixture " + fixturePath(name));
    return readFile(fixturePath(name));
}

ReadResult readKind(std::string_view kind, std::string_view bytes, Model& model) {
    // Only DI gets texts (its C01 text) and a tree built on the fixed kToday, so DI dumps also
    // hold node records that are the same on every run.
    if (kind == "DI") {
        DiffideTexts texts;
        texts.txtC01 = "Borgolungo Verde,";
        ReadResult r = readDI(bytes, texts, model);
        nodesLoadDI(model, kToday);
        return r;
    }
    if (kind == "NE") return readNE(bytes, model);
    if (kind == "PR") return readPR(bytes, model);
    if (kind == "SA") return readSA(bytes, model);
    if (kind == "PS") return readPS(bytes, model);
    if (kind == "SA_ASC") return readSA_ASC(bytes, model);
    if (kind == "PS_ASC") return readPS_ASC(bytes, model);
    // An unknown kind marks the test as failed but still returns an empty ReadResult, so the
    // caller goes on running.
    ADD_FAILURE() << "unknown kind " << kind;
    return {};
}

std::string modelRecords(const Model& model) {
    std::string all = dumpText(model, {});
    std::string out;
    size_t pos = 0;
    // Keeps every line of the dump with its newline, except those that begin with "STATUS" or
    // "MODE" followed by a tab.
    while (pos < all.size()) {
        size_t end = all.find('\n', pos);
        std::string_view line(all.data() + pos, end - pos + 1);
        if (!line.starts_with("STATUS\t") && !line.starts_with("MODE\t")) out += line;
        pos = end + 1;
    }
    return out;
}

} // namespace tuk::test

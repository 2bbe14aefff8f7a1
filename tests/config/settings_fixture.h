#pragma once
// A program folder in a temporary directory with a context over it, for the settings tests.

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "common/text.h"
#include "config/context.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace tuk::test {

// Lines given in UTF-8, stored as Windows-1252 with CR LF.
inline std::string iniText(std::initializer_list<std::string_view> lines) {
    std::string out;
    for (std::string_view l : lines)
        out += W(l) + "\r\n";
    return out;
}

// The log file's lines without their "hh:mm:ss " stamps.
inline std::vector<std::string> logTexts(const std::string& logContents) {
    std::vector<std::string> out;
    for (const std::string& line : split(logContents, "\r\n"))
        if (!line.empty()) out.push_back(line.size() > 9 ? line.substr(9) : std::string());
    return out;
}

struct ProgramFolder {
    TempDir dir;
    FakeOperator op;
    FixedClock clock{DateTime{2024, 7, 22, 14, 3, 7, 0}};
    Context ctx{dir.folder(), op, clock};

    std::string writeIni(std::string_view name, std::initializer_list<std::string_view> lines) {
        return dir.write(name, iniText(lines));
    }
    // A name in the program folder; "/" in `relative` is the platform's separator.
    std::string path(std::string_view relative) const {
        std::string name = dir.folder() + std::string(relative);
        for (size_t i = name.size() - relative.size(); i < name.size(); ++i)
            if (name[i] == '/') name[i] = kSep;
        return name;
    }
};

struct SettingsFixture : ::testing::Test, ProgramFolder {};

} // namespace tuk::test

#pragma once
// Shared pieces of the fuzz targets: a scratch folder, a program folder with the shipped settings and
// pictures, and an operator nobody sits in front of.

#include "common/operator.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tuk::fuzz {

// A folder of this process under the system's temporary folder, ending with the separator.
const std::string& scratchFolder();
// A copy of the shipped data folder (settings, pictures, font), made once per process.
const std::string& programFolder();
// Writes bytes to `name` in the scratch folder and returns the full name.
std::string scratchFile(std::string_view name, std::string_view bytes);
// Empties a folder of the scratch folder (created when missing) and returns its name with the separator.
std::string freshFolder(std::string_view name);

// Answers the open dialog with one file, every folder browser with one folder, every question No.
class FuzzOperator final : public HeadlessOperator {
public:
    FuzzOperator(std::string file, std::string folder) : file_(std::move(file)), folder_(std::move(folder)) {}
    Answer message(const std::string&, const std::string&, Icon, Buttons buttons) override {
        return buttons != Buttons::Ok ? Answer::No : Answer::Ok;
    }
    std::vector<std::string> openFiles(const std::string&, const std::string&, const std::string&,
                                       bool) override {
        return {file_};
    }
    std::string browseFolder(const std::string&, const std::string&) override { return folder_; }
    void openFolder(const std::string&) override {}
    void endApplication() override { ended = true; }
    bool ended = false;

private:
    std::string file_, folder_;
};

} // namespace tuk::fuzz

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

// Nobody at the keyboard: every question is answered No.
class FuzzOperator final : public HeadlessOperator {
public:
    Answer message(const std::string&, const std::string&, Icon, Buttons buttons) override {
        return buttons != Buttons::Ok ? Answer::No : Answer::Ok;
    }
};

} // namespace tuk::fuzz

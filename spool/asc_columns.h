#pragma once
// Column routines of the legacy "@" layout: table lines with "@?NN" escapes become fixed-column text.

#include <optional>
#include <string>
#include <string_view>

namespace tuk {

// Appends `value` so that its last character falls on 1-based column `column`; a value that does not fit
// goes after one blank.
void rightAlign(std::string& text, std::string_view value, size_t column);

// A label and four columns ending at 29, 46, 63 and 80; empty when the line does not split into exactly
// five parts (the caller stops the load).
std::optional<std::string> doCOL1(std::string_view line);
std::string doCOL12(std::string_view line);
std::string doCOL2(std::string_view line);
std::string doCOL3(std::string_view line);
std::string doBOL3(std::string_view line);
std::string doBOL2(std::string_view line);

} // namespace tuk

#pragma once
// Column routines of the legacy "@" layout: table lines with "@?NN" escapes become fixed-column text.

#include <optional>
#include <span>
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

// The same, written into `out` (which must not hold `line`); doCOL1 tells whether the line split.
bool doCOL1(std::string& out, std::string_view line);
void doCOL12(std::string& out, std::string_view line);
void doCOL3(std::string& out, std::string_view line);
void doBOL3(std::string& out, std::string_view line);
void doBOL2(std::string& out, std::string_view line);

// The movement labels doCOL2 knows, upper-case, in the order it prefers them.
std::span<const std::string_view> movementLabels();
// doCOL2 for a line already searched: `label` is the index of the first label of movementLabels() the
// line holds, or movementLabels().size() for none.
void doCOL2(std::string& out, std::string_view line, size_t label);

} // namespace tuk

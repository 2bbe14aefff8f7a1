#pragma once
// Byte-wise text helpers over Windows-1252 strings.

#include <string>
#include <string_view>
#include <vector>

namespace tuk {

char upperChar(char c);
char lowerChar(char c);
std::string toUpper(std::string_view s);
std::string toLower(std::string_view s);

// Comparisons without regard to case (Windows-1252 folding: "à" equals "À").
bool equalsNoCase(std::string_view a, std::string_view b);
bool containsNoCase(std::string_view haystack, std::string_view needle);
size_t findNoCase(std::string_view haystack, std::string_view needle, size_t from = 0);

// Blanks only (the host's padding); tabs and other white space stay.
std::string_view trimView(std::string_view s);
std::string trim(std::string_view s);

// Overwrites a secret's bytes (so the compiler cannot leave them out) and empties it.
void wipe(std::string& secret);
std::string trimLeft(std::string_view s);
std::string trimRight(std::string_view s);

// Out-of-range positions give the part that exists, never an error.
std::string left(std::string_view s, size_t n);
std::string right(std::string_view s, size_t n);
std::string mid(std::string_view s, size_t start, size_t n = std::string_view::npos);

bool startsWith(std::string_view s, std::string_view prefix);
bool endsWith(std::string_view s, std::string_view suffix);
std::string replaceAll(std::string_view s, std::string_view from, std::string_view to);
std::vector<std::string> split(std::string_view s, std::string_view sep);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

// Every run of two or more blanks shortened to one blank.
std::string collapseBlanks(std::string_view s);

} // namespace tuk

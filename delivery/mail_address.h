#pragma once
// The form of a mail address, checked without asking any server whether it exists.

#include <string>
#include <string_view>

namespace tuk {

inline constexpr size_t kMaxMailAddress = 254;

// One "@", a non-empty local part, a domain of two or more non-empty parts separated by dots, no blanks or
// control characters, at most kMaxMailAddress characters.
bool isMailAddress(std::string_view address);

// The address of a sender as the settings write it: the text between "<" and ">" of
// "Ufficio Crediti <crediti@brix.it>", else the whole text; without the blanks around it.
std::string mailboxAddress(std::string_view sender);
// The name before "<" of such a sender, without blanks and double quotes around it; empty without one.
std::string mailboxName(std::string_view sender);

} // namespace tuk

#pragma once
// The form of a mail address, checked without asking any server whether it exists.

#include <string_view>

namespace tuk {

inline constexpr size_t kMaxMailAddress = 254;

// One "@", a non-empty local part, a domain of two or more non-empty parts separated by dots, no blanks or
// control characters, at most kMaxMailAddress characters.
bool isMailAddress(std::string_view address);

} // namespace tuk

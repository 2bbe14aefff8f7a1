#pragma once
// The form of a mail address, checked without asking any server whether it exists.

#include <string>
#include <string_view>

namespace tuk {

inline constexpr size_t kMaxMailAddress = 254;

// A plain address "local@domain" (RFC 5321/5322) of at most kMaxMailAddress characters: the local part a
// dot-atom of letters, digits and !#$&'*+-/=^_`{|}~ (no "%", no "?", which stands for a character lost when
// text was converted), or of letters beyond ASCII; the domain two or more labels of letters, digits and
// inner hyphens, at most 63 characters each. Nothing with blanks, control characters, "<>", ",", ";", "()",
// quotes or "[]". Letters beyond ASCII (Windows-1252) make an international address (see wireAddress).
bool isMailAddress(std::string_view address);

// Why the address is not one isMailAddress takes (Italian), or "" when it is.
std::string mailAddressProblem(std::string_view address);

// The address as it goes on the wire, in ASCII: a domain beyond ASCII in its IDNA (punycode) form. False,
// with why (Italian), for an address that cannot go so: not a mail address, a domain IDNA refuses, or a
// local part beyond ASCII (it needs a server that offers SMTPUTF8, which this program does not ask for).
bool wireAddress(std::string_view cp1252Address, std::string& ascii, std::string& why);

// The address of a sender as the settings write it: the text between "<" and ">" of
// "Ufficio Crediti <crediti@brix.it>", else the whole text; without the blanks around it.
std::string mailboxAddress(std::string_view sender);
// The name before "<" of such a sender, without blanks and double quotes around it; empty without one.
std::string mailboxName(std::string_view sender);

} // namespace tuk

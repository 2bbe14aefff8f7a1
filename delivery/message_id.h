#pragma once
// The Message-ID of a letter's message, made before it is sent and kept in the register, so a receipt can
// be matched to its letter and a message is never taken for another.

#include "common/format.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tuk {

// The domain of the sender's address ("Ufficio Crediti <crediti@brix.it>" or "crediti@brix.it") in lower
// case; "tuk-spoolmanager.invalid" when the sender has no domain a Message-ID can carry.
std::string messageIdDomain(std::string_view sender);

// "<yyyyMMddhhmmss.mmm.F.R@domain>": the clock to the millisecond, F a hash of the letter's file name, R a
// random number (both 16 hexadecimal digits).
std::string makeMessageId(std::string_view sender, const DateTime& now, std::string_view file);
// The same with the random number given (tests).
std::string makeMessageId(std::string_view sender, const DateTime& now, std::string_view file,
                          uint64_t random);

// A Message-ID as registers and receipts are compared: without the blanks and the angle brackets around it,
// its domain (after the last "@") in lower case; "" when nothing is left.
std::string messageIdKey(std::string_view id);

// The moment makeMessageId wrote into an ID of its form; false for any other ID.
bool messageIdTime(std::string_view id, DateTime& out);

} // namespace tuk

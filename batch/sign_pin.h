#pragma once
// Signed letters in the batch program: the signing key's PIN, from the first line of --pin-file (a file only
// its owner may read) or else the environment's TUK_SIGN_PIN, never written anywhere; and the check that
// opens the key before the first letter.

#include "batch/arguments.h"

#include <string_view>

namespace tuk {
class Context;
}

namespace tuk::batch {

inline constexpr const char* kSignPinVariable = "TUK_SIGN_PIN";

// Before composing `kindCode`: when [Firma] signs its letters, opens the key with the PIN and makes a trial
// signature. False after saying why on standard error: nothing may be composed.
bool readyToSign(Context& ctx, const Arguments& args, std::string_view kindCode);

} // namespace tuk::batch

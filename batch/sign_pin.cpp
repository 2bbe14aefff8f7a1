/*
 * Prepares signing before a composition: kinds that are not signed pass at once. Otherwise the PIN
 * comes from --pin-file, read with the password file's owner-only checks, or else from
 * TUK_SIGN_PIN, and prepareSigning opens the key with it.
 */
#include "batch/sign_pin.h"

#include "batch/password.h"
#include "batch/run_folder.h"
#include "config/context.h"
#include "signing/letter_signing.h"

#include <cstdlib>

namespace tuk::batch {

bool readyToSign(Context& ctx, const Arguments& args, std::string_view kindCode) {
    if (!signing::signsKind(ctx, kindCode)) return true;
    std::string pin;
    if (!args.pinFile.empty()) {
        // The owner-only rule of the mail password's file.
        std::string error;
        pin = readPasswordFile(args.pinFile, error);
        if (pin.empty()) {
            problem("signing PIN: " + error);
            return false;
        }
    } else if (const char* value = std::getenv(kSignPinVariable)) {
        pin = value;
    }
    const std::string why = signing::prepareSigning(ctx, kindCode, pin);
    if (!why.empty()) problem(why);
    return why.empty();
}

} // namespace tuk::batch

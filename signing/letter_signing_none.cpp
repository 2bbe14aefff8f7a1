// Builds without OpenSSL, libp11 or libcurl: no letter is signed, and a kind set to be signed does not run.

#include "config/context.h"
#include "signing/letter_signing.h"

namespace tuk::signing {

bool signsKind(const Context& ctx, std::string_view kindCode) {
    const std::string key = "firma" + std::string(kindCode.substr(0, 2));
    return ctx.options.has(key) && ctx.options.flag(key);
}

std::string prepareSigning(Context& ctx, std::string_view kindCode, const std::string&) {
    ctx.signing.reset();
    if (!signsKind(ctx, kindCode)) return {};
    return "Firma digitale: non disponibile in questa versione del programma";
}

bool signLetter(pdf::pdfWRITER&, std::string_view, const Context&) {
    return false;
}

} // namespace tuk::signing

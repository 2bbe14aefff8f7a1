// Builds without OpenSSL, libp11 or libcurl: no letter is signed, and a kind set to be signed does not run.

#include "config/context.h"
#include "pdf/writer.h"
#include "signing/letter_signing.h"

namespace tuk::signing {

bool signsKind(const Context& ctx, std::string_view kindCode) {
    const std::string key = "firma" + std::string(kindCode.substr(0, 2)); // SA_ASC signs as SA
    return ctx.options.has(key) && ctx.options.flag(key);
}

std::string prepareSigning(Context& ctx, std::string_view kindCode, const std::string&) {
    ctx.signing.reset();
    if (!signsKind(ctx, kindCode)) return {};
    return "Firma digitale: non disponibile in questa versione del programma";
}

bool signLetter(pdf::pdfWRITER& writer, std::string_view kindCode, const Context& ctx) {
    if (!signsKind(ctx, kindCode)) return false;
    pdf::SignatureSetup refused;
    refused.reserve = 16;
    refused.sign = [](const pdf::SignedBytes&, std::string& error) {
        error = "Firma digitale: non disponibile in questa versione del programma";
        return std::string();
    };
    writer.SetSignature(std::move(refused));
    return false;
}

} // namespace tuk::signing

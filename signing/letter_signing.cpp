/*
 * Opens the [Firma] key once per run, proves it with a trial signature that also sizes the space
 * reserved for the signature, and keeps it as a shared session in the context. prepareSigning must
 * run before signLetter. signLetter gives each letter's writer a callback that copies the session
 * pointer. That callback hashes the written bytes with SHA-256 and builds the CMS, with a
 * timestamp when a server is set. Token keys sign one at a time under the session's mutex.
 */
#include "signing/letter_signing.h"

#include "common/cp1252.h"
#include "common/fs_name.h"
#include "config/context.h"
#include "pdf/writer.h"
#include "signing/cms_signature.h"
#include "signing/openssl_handles.h"
#include "signing/timestamp.h"

namespace tuk {

namespace {

// Room beyond the trial signature's size: without a timestamp every signature of the key has the same length
// give or take a byte of DER; a later timestamp token may be some bytes longer than the trial's (serial
// number, nonce, time fraction).
constexpr size_t kReserveMargin = 64, kTimestampMargin = 1024;
// A certificate with this many days or fewer left is logged with a warning: 30 days left warns, 31
// does not.
constexpr long kWarnDays = 30;

// A file named in [Firma]: in the settings folder unless the name has a root.
std::string settingsFile(const Context& ctx, std::string_view key) {
    // Separators are made native before the root test, so a rooted name written with either
    // separator is kept as it is.
    const std::string name = nativeSeparators(ctx.options.text(key));
    return fsPath(name).has_root_path() ? name : ctx.settingsPATH + name;
}

// The legacy layouts share the key of their kind: "SA_ASC" reads "firmaSA", "DI" reads "firmaDI".
std::string kindOf(std::string_view kindCode) {
    if (kindCode == "SA_ASC") return "SA";
    if (kindCode == "PS_ASC") return "PS";
    return std::string(kindCode);
}

std::string day(const DateTime& d) {
    return formatDateTime(d, "dd/MM/yyyy");
}

} // namespace

std::string LetterSigning::sign(const pdf::SignedBytes& bytes, std::string& error) {
    signing::OwnedMdContext md(EVP_MD_CTX_new());
    signing::Digest digest{};
    unsigned int n = 0;
    // Each OpenSSL step must return 1; a false step skips the ones after it.
    bool hashed = md && EVP_DigestInit_ex(md.get(), EVP_sha256(), nullptr) == 1;
    hashed = hashed && bytes([&](std::string_view piece) {
                 if (EVP_DigestUpdate(md.get(), piece.data(), piece.size()) != 1) hashed = false;
             });
    if (!hashed || EVP_DigestFinal_ex(md.get(), digest.data(), &n) != 1) {
        error = "Firma digitale: il file scritto non si rilegge";
        return {};
    }
    // Left empty when no server is set, so the signature is made without a timestamp.
    signing::TimestampSource timestamp;
    if (!tsaUrl.empty())
        timestamp = [this](const signing::Digest& imprint, std::string& why) {
            return signing::fetchTimestamp(tsaUrl, imprint, why);
        };
    std::unique_lock lock(mutex, std::defer_lock);
    // A software key signs in parallel; a token's session is used by one thread at a time.
    if (!key->concurrent()) lock.lock();
    return signing::makeCms(*key, digest, timestamp, error);
}

namespace signing {

bool signsKind(const Context& ctx, std::string_view kindCode) {
    const std::string key = "firma" + kindOf(kindCode);
    // A missing key counts as unsigned, as does a present key whose flag is off.
    return ctx.options.has(key) && ctx.options.flag(key);
}

std::string prepareSigning(Context& ctx, std::string_view kindCode, const std::string& pin) {
    // Cleared first, so a kind that is unsigned, or fails below, never keeps the previous run's
    // key.
    ctx.signing.reset();
    if (!signsKind(ctx, kindCode)) return {};
    if (ctx.options.flag("aspetto"))
        return W("Firma digitale: il timbro visibile (aspetto=1) non è disponibile in questa versione");
    const bool fromFile = !ctx.options.text("certificato").empty();
    const bool fromToken = !ctx.options.text("pkcs11").empty();
    // Exactly one source is accepted: both set or neither set is refused.
    if (fromFile == fromToken)
        return "Firma digitale: in [Firma] va indicato il certificato oppure il modulo pkcs11";
    if (pin.empty()) return "Firma digitale: manca il PIN (TUK_SIGN_PIN o --pin-file)";

    KeyResult loaded = fromFile ? loadPkcs12(settingsFile(ctx, "certificato"), pin)
                                : loadPkcs11(settingsFile(ctx, "pkcs11"), ctx.options.text("token"),
                                             ctx.options.text("chiave"), pin);
    // Every return before ctx.signing is set drops the session, and the opened key with it.
    if (!loaded.key) return loaded.error;
    auto session = std::make_shared<LetterSigning>();
    session->key = std::move(loaded.key);
    session->facts = certificateFacts(session->key->certificate());
    session->tsaUrl = ctx.options.text("tsaURL");
    session->kindCode = kindOf(kindCode);
    const CertificateFacts& facts = session->facts;
    if (facts.expired)
        return "Firma digitale: il certificato di " + facts.holder + W(" è scaduto il ") +
               day(facts.notAfter);
    if (facts.notYetValid)
        return "Firma digitale: il certificato di " + facts.holder + W(" è valido solo dal ") +
               day(facts.notBefore);

    // The trial signature proves the key, the PIN and the timestamp server, and sizes /Contents.
    const std::string trialBytes = "Tuk";
    std::string error;
    // Fails here for a wrong PIN, an unusable key or an unreachable timestamp server, before any
    // letter is written.
    const std::string trial = session->sign(
        [&](const std::function<void(std::string_view)>& take) {
            take(trialBytes);
            return true;
        },
        error);
    if (trial.empty()) return error;
    const size_t margin = kReserveMargin + (session->tsaUrl.empty() ? 0 : kTimestampMargin);
    // Rounded up to a multiple of 256. A 1500-byte trial without a server gives 1564, so 1792;
    // with a server it gives 2588, so 2816.
    session->reserve = (trial.size() + margin + 255) / 256 * 256;

    ctx.logWRITE("    pdfFIRMA firmatario " + facts.holder + ", certificato valido fino al " +
                 day(facts.notAfter) +
                 (session->tsaUrl.empty() ? "" : ", marca temporale da " + session->tsaUrl));
    if (facts.daysLeft <= kWarnDays)
        ctx.logWRITE(W("    pdfFIRMA attenzione: il certificato scade tra ") +
                     std::to_string(facts.daysLeft) + " giorni");
    ctx.signing = std::move(session);
    return {};
}

bool signLetter(pdf::pdfWRITER& writer, std::string_view kindCode, const Context& ctx) {
    // A session opened for another kind counts as no key for this one.
    if (!ctx.signing || ctx.signing->kindCode != kindOf(kindCode)) {
        if (!signsKind(ctx, kindCode)) return false;
        // A letter that should be signed is never left unsigned under its name: without a key it fails.
        pdf::SignatureSetup refused;
        // Its sign never returns bytes, so a small reserve is enough.
        refused.reserve = 16;
        refused.sign = [](const pdf::SignedBytes&, std::string& error) {
            error = W("Firma digitale: la chiave non è stata aperta prima della lavorazione");
            return std::string();
        };
        writer.SetSignature(std::move(refused));
        return false;
    }
    pdf::SignatureSetup setup;
    setup.reserve = ctx.signing->reserve;
    // The callback holds its own reference, so the session stays alive while a writer can still
    // call it.
    std::shared_ptr<LetterSigning> session = ctx.signing;
    setup.sign = [session](const pdf::SignedBytes& bytes, std::string& error) {
        return session->sign(bytes, error);
    };
    writer.SetSignature(std::move(setup));
    return true;
}

} // namespace signing
} // namespace tuk

#pragma once
// Signed letters: the key of [Firma] opened once before a run, checked with a trial signature, and each
// letter's writer set to sign with it (PAdES B-B, B-T when a timestamp server is set).

#include "pdf/signature.h"
#include "signing/key_store.h"

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace tuk {

class Context;
namespace pdf {
class pdfWRITER;
}

// One run's signing key, shared by its threads (a token's: one signature at a time).
struct LetterSigning {
    std::unique_ptr<signing::KeyMaterial> key;
    signing::CertificateFacts facts;
    std::string tsaUrl;   // empty: no timestamp
    size_t reserve = 0;   // bytes of /Contents, from the trial signature
    std::string kindCode; // the kind whose letters are signed
    std::mutex mutex;     // a token's session

    // The DER CMS over the bytes; empty with `error` set.
    std::string sign(const pdf::SignedBytes& bytes, std::string& error);
};

namespace signing {

// Whether [Firma] signs the letters of `kindCode` ("DI", "NE", "PR", "SA", "PS"; the legacy layouts as
// theirs).
bool signsKind(const Context& ctx, std::string_view kindCode);

// Before a run of `kindCode`: when [Firma] signs its letters, opens the key with `pin`, checks the
// certificate's dates, makes a trial signature (with its timestamp) and keeps the key in `ctx.signing`;
// the activity log names the signer and the certificate's expiry, with a warning within 30 days. Returns
// why the run cannot start (Italian), empty when it may (`ctx.signing` stays null for an unsigned kind).
std::string prepareSigning(Context& ctx, std::string_view kindCode, const std::string& pin);

// A letter's writer, before EndDoc: set to sign when the run's context holds a key for `kindCode`. True when
// the letter will be signed. A kind [Firma] signs whose key was not opened gets a writer that fails at
// EndDoc, so no unsigned letter takes its name.
bool signLetter(pdf::pdfWRITER& writer, std::string_view kindCode, const Context& ctx);

} // namespace signing
} // namespace tuk

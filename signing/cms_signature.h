#pragma once
// The detached CMS SignedData of a PAdES baseline signature over a SHA-256 digest: signed attributes
// content-type, message-digest and signing-certificate-v2 only (the time is the PDF's /M), the signer's
// certificate and chain, and for B-T an RFC 3161 token over the signature value.

#include "signing/key_store.h"

#include <array>
#include <functional>
#include <string>

namespace tuk::signing {

using Digest = std::array<unsigned char, 32>;

// Gives the DER timestamp token (a ContentInfo) over the SHA-256 digest of a signature value; empty with
// `error` set when none can be had.
using TimestampSource = std::function<std::string(const Digest& imprint, std::string& error)>;

// The DER of the SignedData's ContentInfo; empty with `error` set (Italian) on failure. `timestamp` may be
// empty: B-B.
std::string makeCms(const KeyMaterial& key, const Digest& digest, const TimestampSource& timestamp,
                    std::string& error);

} // namespace tuk::signing

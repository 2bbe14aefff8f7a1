#pragma once
// The signer's key and certificates, from a PKCS#12 file or a PKCS#11 token (a smart card, a signing
// device, SoftHSM). Failures come back as Italian texts; nothing is kept of the PIN.

#include "common/format.h"

#include <memory>
#include <string>
#include <vector>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace tuk::signing {

class KeyMaterial {
public:
    virtual ~KeyMaterial() = default;
    virtual EVP_PKEY* key() const = 0;
    virtual X509* certificate() const = 0;
    // The certificates above the signer's that came with it (may be empty).
    virtual const std::vector<X509*>& chain() const = 0;
    // Whether threads may sign with the key at once (a software key); a token's session takes one at a time.
    virtual bool concurrent() const = 0;
};

struct KeyResult {
    std::unique_ptr<KeyMaterial> key;
    std::string error; // set when key is null
};

KeyResult loadPkcs12(const std::string& file, const std::string& pin);
// `module`: the PKCS#11 library; `token`, `keyLabel`: the labels of the token and of its private key.
KeyResult loadPkcs11(const std::string& module, const std::string& token, const std::string& keyLabel,
                     const std::string& pin);

// What the certificate says of its holder and validity.
struct CertificateFacts {
    std::string holder;           // the subject's common name, else its whole name (Windows-1252)
    DateTime notBefore, notAfter; // UTC
    long daysLeft = 0;            // whole days until notAfter
    bool expired = false, notYetValid = false;
};
CertificateFacts certificateFacts(X509* certificate);

} // namespace tuk::signing

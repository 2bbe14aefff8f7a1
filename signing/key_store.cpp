/*
 * Opens a signing key from a PKCS#12 file or a PKCS#11 token, and reads a certificate's holder and
 * validity dates. Both loaders return a KeyResult: either a KeyMaterial, or a message prefixed
 * with "Firma digitale: ". Pkcs12Key owns its key, certificate and chain, and reports that it may
 * be used concurrently. Pkcs11Key keeps the module, slots and login alive. It takes its
 * certificate and chain as pointers from the token's enumeration without freeing them, and it
 * reports that it may not be used concurrently.
 */
#include "signing/key_store.h"

#include "common/cp1252.h"
#include "common/platform.h"
#include "signing/openssl_handles.h"

#include <cstring>
#include <libp11.h>

namespace tuk::signing {

namespace {

const std::string kPrefix = "Firma digitale: ";

KeyResult failed(std::string why) {
    return {nullptr, kPrefix + why};
}

class Pkcs12Key final : public KeyMaterial {
public:
    Pkcs12Key(OwnedKey key, OwnedCert cert, std::vector<X509*> chain)
        : key_(std::move(key)), cert_(std::move(cert)), chain_(std::move(chain)) {}
    // The chain certificates are freed here; the key and the certificate free themselves through
    // their owned handles.
    ~Pkcs12Key() override {
        for (X509* c : chain_)
            X509_free(c);
    }
    EVP_PKEY* key() const override { return key_.get(); }
    X509* certificate() const override { return cert_.get(); }
    const std::vector<X509*>& chain() const override { return chain_; }
    bool concurrent() const override { return true; }

private:
    OwnedKey key_;
    OwnedCert cert_;
    std::vector<X509*> chain_;
};

// The token stays open and logged in while the key is in use; the certificates are the token's own.
class Pkcs11Key final : public KeyMaterial {
public:
    ~Pkcs11Key() override {
        // The key is released first, then the slots, and the module is unloaded before its context
        // is freed. The module is unloaded only if it was loaded.
        key_.reset();
        if (slots_) PKCS11_release_all_slots(ctx_, slots_, slotCount_);
        if (ctx_) {
            if (loaded_) PKCS11_CTX_unload(ctx_);
            PKCS11_CTX_free(ctx_);
        }
    }
    EVP_PKEY* key() const override { return key_.get(); }
    X509* certificate() const override { return cert_; }
    const std::vector<X509*>& chain() const override { return chain_; }
    bool concurrent() const override { return false; }

    PKCS11_CTX* ctx_ = nullptr;
    bool loaded_ = false;
    PKCS11_SLOT* slots_ = nullptr;
    unsigned int slotCount_ = 0;
    OwnedKey key_;
    X509* cert_ = nullptr;
    std::vector<X509*> chain_;
};

// Empty ids never match, so a certificate and a key that both lack an id are not paired.
bool sameId(const unsigned char* a, size_t aLength, const unsigned char* b, size_t bLength) {
    return aLength > 0 && aLength == bLength && std::memcmp(a, b, aLength) == 0;
}

DateTime fromAsn1(const ASN1_TIME* t) {
    DateTime d;
    struct tm parts {};
    // A null time, or one that fails to convert, leaves the default DateTime.
    if (t && ASN1_TIME_to_tm(t, &parts) == 1) {
        // `tm_year` counts from 1900 and `tm_mon` from 0, so 124 and 0 give 2024 and 1.
        d.year = parts.tm_year + 1900;
        d.month = parts.tm_mon + 1;
        d.day = parts.tm_mday;
        d.hour = parts.tm_hour;
        d.minute = parts.tm_min;
        d.second = parts.tm_sec;
    }
    return d;
}

} // namespace

KeyResult loadPkcs12(const std::string& file, const std::string& pin) {
    std::FILE* f = platform::openFile(file, "rb");
    if (!f) return failed("il file del certificato non si apre [" + file + "]");
    OwnedPkcs12 p12(d2i_PKCS12_fp(f, nullptr));
    std::fclose(f);
    if (!p12) return failed(W("il file del certificato non è un PKCS#12 [") + file + "]");
    // The MAC is checked before parsing, so a wrong PIN gets its own message instead of a parse
    // error; a file without a MAC skips this check.
    if (PKCS12_mac_present(p12.get()) && !PKCS12_verify_mac(p12.get(), pin.c_str(), -1)) {
        lastOpensslError();
        return failed("PIN errato per il certificato [" + file + "]");
    }
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (!PKCS12_parse(p12.get(), pin.c_str(), &key, &cert, &ca))
        return failed("il file del certificato non si legge (" + lastOpensslError() + ") [" + file + "]");
    OwnedKey ownedKey(key);
    OwnedCert ownedCert(cert);
    std::vector<X509*> chain;
    // Popping from the stack's end while inserting at the vector's front leaves the vector in the
    // stack's order.
    while (ca && sk_X509_num(ca) > 0)
        chain.insert(chain.begin(), sk_X509_pop(ca));
    sk_X509_free(ca);
    // Without both a key and a certificate, no Pkcs12Key will own the chain, so its certificates
    // are freed here.
    if (!ownedKey || !ownedCert) {
        for (X509* c : chain)
            X509_free(c);
        return failed("il file non contiene chiave e certificato [" + file + "]");
    }
    return {std::make_unique<Pkcs12Key>(std::move(ownedKey), std::move(ownedCert), std::move(chain)), {}};
}

KeyResult loadPkcs11(const std::string& module, const std::string& token, const std::string& keyLabel,
                     const std::string& pin) {
    // The key object exists from the start, so any early return frees the context, module and
    // slots opened so far through its destructor.
    auto k = std::make_unique<Pkcs11Key>();
    k->ctx_ = PKCS11_CTX_new();
    if (!k->ctx_ || PKCS11_CTX_load(k->ctx_, module.c_str()) != 0) {
        lastOpensslError();
        return failed("il modulo PKCS#11 non si carica [" + module + "]");
    }
    k->loaded_ = true;
    if (PKCS11_enumerate_slots(k->ctx_, &k->slots_, &k->slotCount_) != 0) {
        lastOpensslError();
        return failed("il modulo PKCS#11 non elenca i lettori [" + module + "]");
    }
    // The label from the settings is converted from CP1252 to UTF-8 before comparing it with the
    // token's label.
    const std::string label = cp1252ToUtf8(token);
    PKCS11_SLOT* slot = nullptr;
    for (unsigned int i = 0; i < k->slotCount_ && !slot; ++i) {
        PKCS11_TOKEN* t = k->slots_[i].token;
        // Only initialized tokens that have a label are compared, and the first match wins.
        if (t && t->initialized && t->label && label == t->label) slot = &k->slots_[i];
    }
    if (!slot) return failed("il dispositivo di firma \"" + token + W("\" non è presente"));
    if (slot->token->userPinLocked) return failed("il PIN del dispositivo \"" + token + W("\" è bloccato"));
    if (PKCS11_login(slot, 0, pin.c_str()) != 0) {
        lastOpensslError();
        return failed("PIN errato per il dispositivo \"" + token + "\"");
    }

    PKCS11_KEY* keys = nullptr;
    unsigned int keyCount = 0;
    // A failed enumeration counts as no keys, and is reported as the key not being on the device.
    if (PKCS11_enumerate_keys(slot->token, &keys, &keyCount) != 0) keyCount = 0;
    const std::string wanted = cp1252ToUtf8(keyLabel);
    PKCS11_KEY* key = nullptr;
    for (unsigned int i = 0; i < keyCount && !key; ++i)
        if (keys[i].isPrivate && keys[i].label && wanted == keys[i].label) key = &keys[i];
    if (!key) return failed("la chiave \"" + keyLabel + W("\" non è sul dispositivo \"") + token + "\"");

    PKCS11_CERT* certs = nullptr;
    unsigned int certCount = 0;
    if (PKCS11_enumerate_certs(slot->token, &certs, &certCount) != 0) certCount = 0;
    // The first certificate whose id equals the key's id becomes the signer's certificate. Every
    // other certificate, including a later one with the same id, goes into the chain.
    for (unsigned int i = 0; i < certCount; ++i) {
        if (!certs[i].x509) continue;
        if (!k->cert_ && sameId(certs[i].id, certs[i].id_len, key->id, key->id_len))
            k->cert_ = certs[i].x509;
        else
            k->chain_.push_back(certs[i].x509);
    }
    if (!k->cert_)
        return failed("il dispositivo \"" + token + "\" non ha il certificato della chiave \"" + keyLabel +
                      "\"");
    // The key object returned for the token key is owned by `key_` and freed when it is reset.
    k->key_.reset(PKCS11_get_private_key(key));
    if (!k->key_) {
        lastOpensslError();
        return failed("la chiave \"" + keyLabel + "\" non si usa");
    }
    lastOpensslError();
    return {std::move(k), {}};
}

CertificateFacts certificateFacts(X509* certificate) {
    CertificateFacts facts;
    const X509_NAME* subject = X509_get_subject_name(certificate);
    char name[256] = {};
    // The holder is the common name when there is one, otherwise the whole subject on one line,
    // converted to CP1252. The common name is cut to 255 bytes.
    if (X509_NAME_get_text_by_NID(const_cast<X509_NAME*>(subject), NID_commonName, name, sizeof name) > 0) {
        facts.holder = utf8ToCp1252(name);
    } else {
        char* line = X509_NAME_oneline(subject, nullptr, 0);
        facts.holder = line ? utf8ToCp1252(line) : "";
        OPENSSL_free(line);
    }
    facts.notBefore = fromAsn1(X509_get0_notBefore(certificate));
    facts.notAfter = fromAsn1(X509_get0_notAfter(certificate));
    int days = 0, seconds = 0;
    // A null first time means now, so this measures from now to the expiry: expiring in 3 days
    // gives `daysLeft` 3. If the difference cannot be computed, the fields keep their defaults.
    if (ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(certificate))) {
        facts.daysLeft = days;
        facts.expired = days < 0 || seconds < 0;
    }
    // A start date still in the future makes the certificate not yet valid.
    if (ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notBefore(certificate)))
        facts.notYetValid = days > 0 || (days == 0 && seconds > 0);
    return facts;
}

} // namespace tuk::signing

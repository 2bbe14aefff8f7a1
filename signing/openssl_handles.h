#pragma once
// Owning handles of OpenSSL objects, and OpenSSL's last error as one line.

#include <memory>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/ts.h>
#include <openssl/x509.h>
#include <string>

namespace tuk::signing {

template <typename T, void (*Free)(T*)> struct Freer {
    void operator()(T* p) const { Free(p); }
};
template <typename T, void (*Free)(T*)> using Owned = std::unique_ptr<T, Freer<T, Free>>;

using OwnedKey = Owned<EVP_PKEY, EVP_PKEY_free>;
using OwnedCert = Owned<X509, X509_free>;
using OwnedCms = Owned<CMS_ContentInfo, CMS_ContentInfo_free>;
using OwnedPkcs12 = Owned<PKCS12, PKCS12_free>;
using OwnedMdContext = Owned<EVP_MD_CTX, EVP_MD_CTX_free>;
using OwnedTsRequest = Owned<TS_REQ, TS_REQ_free>;
using OwnedTsResponse = Owned<TS_RESP, TS_RESP_free>;
using OwnedTsVerify = Owned<TS_VERIFY_CTX, TS_VERIFY_CTX_free>;

// OpenSSL's reason for the last failure (its error queue emptied), or empty.
inline std::string lastOpensslError() {
    std::string text;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        text = buf;
    }
    return text;
}

} // namespace tuk::signing

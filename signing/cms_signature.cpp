/*
 * Builds a detached CMS SignedData with OpenSSL. The envelope and signer are first created
 * partial, and the content-type and message-digest attributes are added. The signed attributes are
 * then DER-encoded as a SET OF, signed with the key, and the signature stored in the SignerInfo.
 * With a timestamp source, the SHA-256 of the signature value is sent out, and the token that
 * comes back is attached as an unsigned attribute. Last, the ContentInfo is DER-encoded. Every
 * failure returns an empty string with `error` set.
 */
#include "signing/cms_signature.h"

#include "signing/openssl_handles.h"

#include <algorithm>
#include <vector>

namespace tuk::signing {

namespace {

// OpenSSL allocates `out`, which is freed after copying; a failed encoding gives an empty string.
std::string der(const X509_ATTRIBUTE* attribute) {
    unsigned char* out = nullptr;
    const int n = i2d_X509_ATTRIBUTE(const_cast<X509_ATTRIBUTE*>(attribute), &out);
    std::string bytes = n > 0 ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : "";
    OPENSSL_free(out);
    return bytes;
}

std::string derLength(size_t n) {
    // Short form below 128; above it, the long form holds a count byte and then the big-endian
    // bytes, e.g. 300 gives 0x82 0x01 0x2C.
    if (n < 0x80) return std::string(1, static_cast<char>(n));
    std::string digits;
    for (; n > 0; n >>= 8)
        digits.insert(digits.begin(), static_cast<char>(n & 0xFF));
    return static_cast<char>(0x80 | digits.size()) + digits;
}

// The signed attributes as the signature covers them: a DER SET OF, its members in ascending byte order.
std::string signedAttributes(CMS_SignerInfo* si) {
    std::vector<std::string> members;
    for (int i = 0; i < CMS_signed_get_attr_count(si); ++i)
        members.push_back(der(CMS_signed_get_attr(si, i)));
    // DER orders the members of a SET OF by their encodings. `std::string` comparison of char
    // compares as unsigned char, so this sort is that byte order.
    std::sort(members.begin(), members.end());
    std::string body;
    for (const std::string& m : members)
        body += m;
    // 0x31 is the DER tag of a constructed SET.
    return "\x31" + derLength(body.size()) + body;
}

// Appends OpenSSL's last error reason in parentheses when there is one. It returns an empty
// string, so callers can write `return fail(...)`.
std::string fail(std::string& error, const std::string& what) {
    const std::string reason = lastOpensslError();
    error = "Firma digitale: " + what + (reason.empty() ? "" : " (" + reason + ")");
    return {};
}

} // namespace

std::string makeCms(const KeyMaterial& key, const Digest& digest, const TimestampSource& timestamp,
                    std::string& error) {
    OwnedCms cms(CMS_sign(nullptr, nullptr, nullptr, nullptr, CMS_DETACHED | CMS_PARTIAL | CMS_BINARY));
    if (!cms) return fail(error, "la busta CMS non si crea");
    // CMS_CADES adds signing-certificate-v2; with CMS_PARTIAL nothing is signed yet and no time is added.
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), key.certificate(), key.key(), EVP_sha256(),
                                         CMS_PARTIAL | CMS_NOSMIMECAP | CMS_CADES | CMS_BINARY);
    if (!si) return fail(error, "il firmatario non si aggiunge");
    for (X509* c : key.chain())
        if (!CMS_add1_cert(cms.get(), c)) return fail(error, "la catena dei certificati non si aggiunge");
    if (!CMS_signed_add1_attr_by_NID(si, NID_pkcs9_contentType, V_ASN1_OBJECT, OBJ_nid2obj(NID_pkcs7_data),
                                     -1) ||
        !CMS_signed_add1_attr_by_NID(si, NID_pkcs9_messageDigest, V_ASN1_OCTET_STRING, digest.data(),
                                     static_cast<int>(digest.size())))
        return fail(error, "gli attributi firmati non si aggiungono");

    // With CMS_PARTIAL the SignerInfo is not signed by OpenSSL, so the exact bytes a verifier
    // rebuilds from the attributes are signed here.
    const std::string attributes = signedAttributes(si);
    OwnedMdContext md(EVP_MD_CTX_new());
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(attributes.data());
    // The first call only reports the largest signature length. The second call signs, and the
    // resize keeps the length the key actually produced.
    if (!md || EVP_DigestSignInit(md.get(), nullptr, EVP_sha256(), nullptr, key.key()) != 1 ||
        EVP_DigestSign(md.get(), nullptr, &length, data, attributes.size()) != 1)
        return fail(error, "la chiave non firma");
    std::vector<unsigned char> signature(length);
    if (EVP_DigestSign(md.get(), signature.data(), &length, data, attributes.size()) != 1)
        return fail(error, "la chiave non firma");
    signature.resize(length);
    if (!ASN1_STRING_set(CMS_SignerInfo_get0_signature(si), signature.data(), static_cast<int>(length)))
        return fail(error, "la firma non si registra");

    if (timestamp) {
        Digest imprint{};
        unsigned int n = 0;
        // The imprint is taken over the signature value, not over the document digest.
        if (EVP_Digest(signature.data(), signature.size(), imprint.data(), &n, EVP_sha256(), nullptr) != 1)
            return fail(error, "l'impronta della firma non si calcola");
        const std::string token = timestamp(imprint, error);
        // An empty token returns at once, with `error` left as the timestamp source set it.
        if (token.empty()) return {};
        if (!CMS_unsigned_add1_attr_by_NID(si, NID_id_smime_aa_timeStampToken, V_ASN1_SEQUENCE, token.data(),
                                           static_cast<int>(token.size())))
            return fail(error, "la marca temporale non si aggiunge");
    }

    unsigned char* out = nullptr;
    const int n = i2d_CMS_ContentInfo(cms.get(), &out);
    if (n <= 0) return fail(error, "la busta CMS non si codifica");
    std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    OPENSSL_free(out);
    return bytes;
}

} // namespace tuk::signing

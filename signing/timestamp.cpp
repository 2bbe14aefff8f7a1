/*
 * Asks an RFC 3161 timestamp authority for a token over a SHA-256 digest. The request is built
 * with a random nonce and POSTed with libcurl under fixed timeouts, and only an HTTP 200 answer is
 * read. timestampToken re-parses the request it sent so OpenSSL can check the answer against it.
 * Every failure returns an empty string and sets an Italian reason naming the server.
 */
#include "signing/timestamp.h"

#include "common/cp1252.h"
#include "signing/openssl_handles.h"

#include <curl/curl.h>
#include <mutex>
#include <openssl/rand.h>

namespace tuk::signing {

namespace {

// Seconds allowed to connect, and for the whole exchange.
constexpr long kConnectSeconds = 15;
constexpr long kTransferSeconds = 30;

// With a null output pointer i2d allocates the buffer, which is freed here; a failed encoding
// gives an empty string.
std::string der(TS_REQ* request) {
    unsigned char* out = nullptr;
    const int n = i2d_TS_REQ(request, &out);
    std::string bytes = n > 0 ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : "";
    OPENSSL_free(out);
    return bytes;
}

// Once the body passes 1 MiB, returning 0 makes libcurl abort the transfer with a write error.
size_t collect(char* data, size_t size, size_t count, void* into) {
    auto* body = static_cast<std::string*>(into);
    if (body->size() > (1u << 20)) return 0; // no token is that large
    body->append(data, size * count);
    return size * count;
}

// Returns an empty string so that callers can pass on its result directly.
std::string failed(std::string& error, const std::string& url, const std::string& why) {
    error = "Firma digitale: marca temporale non ottenuta da " + url + ": " + why;
    return {};
}

} // namespace

std::string timestampRequest(const Digest& imprint) {
    OwnedTsRequest request(TS_REQ_new());
    TS_MSG_IMPRINT* message = TS_MSG_IMPRINT_new();
    X509_ALGOR* algorithm = X509_ALGOR_new();
    ASN1_INTEGER* nonce = nullptr;
    unsigned char random[8];
    std::string bytes;
    // The chain stops at the first failing step and bytes stays empty. Version 1 and cert_req are
    // set, and the nonce is added last.
    if (request && message && algorithm && RAND_bytes(random, sizeof random) == 1 &&
        X509_ALGOR_set0(algorithm, OBJ_nid2obj(NID_sha256), V_ASN1_NULL, nullptr) &&
        TS_MSG_IMPRINT_set_algo(message, algorithm) &&
        TS_MSG_IMPRINT_set_msg(message, const_cast<unsigned char*>(imprint.data()),
                               static_cast<int>(imprint.size())) &&
        TS_REQ_set_version(request.get(), 1) && TS_REQ_set_msg_imprint(request.get(), message) &&
        TS_REQ_set_cert_req(request.get(), 1)) {
        // Keeps the value below 2^63, so its DER INTEGER fits in eight bytes without a leading
        // zero byte.
        random[0] &= 0x7F; // a positive nonce
        BIGNUM* n = BN_bin2bn(random, sizeof random, nullptr);
        nonce = n ? BN_to_ASN1_INTEGER(n, nullptr) : nullptr;
        BN_free(n);
        if (nonce && TS_REQ_set_nonce(request.get(), nonce)) bytes = der(request.get());
    }
    // Freed on every path; the request holds its own copies of what was set into it.
    ASN1_INTEGER_free(nonce);
    X509_ALGOR_free(algorithm);
    TS_MSG_IMPRINT_free(message);
    return bytes;
}

std::string timestampToken(const std::string& request, const std::string& response, std::string& error) {
    const auto* r = reinterpret_cast<const unsigned char*>(request.data());
    OwnedTsRequest sent(d2i_TS_REQ(nullptr, &r, static_cast<long>(request.size())));
    const auto* p = reinterpret_cast<const unsigned char*>(response.data());
    OwnedTsResponse answer(d2i_TS_RESP(nullptr, &p, static_cast<long>(response.size())));
    if (!sent || !answer) {
        // Empties OpenSSL's error queue so this failure's entries are not reported by a later
        // call.
        lastOpensslError();
        error = W("la risposta non è una marca temporale");
        return {};
    }
    // Status, version, imprint and nonce: the token is the one asked for.
    OwnedTsVerify verify(TS_REQ_to_TS_VERIFY_CTX(sent.get(), nullptr));
    if (!verify) {
        error = "la risposta non si verifica";
        return {};
    }
    // The verify context is built from the request actually sent, so its imprint and nonce are the
    // ones compared.
    TS_VERIFY_CTX_set_flags(verify.get(), TS_VFY_VERSION | TS_VFY_IMPRINT | TS_VFY_NONCE);
    if (TS_RESP_verify_response(verify.get(), answer.get()) != 1) {
        const std::string reason = lastOpensslError();
        error = "risposta rifiutata" + (reason.empty() ? "" : " (" + reason + ")");
        return {};
    }
    unsigned char* out = nullptr;
    // The token is the response's signed ContentInfo, re-encoded as DER.
    const int n = i2d_PKCS7(TS_RESP_get_token(answer.get()), &out);
    std::string token = n > 0 ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)) : "";
    OPENSSL_free(out);
    if (token.empty()) error = "la risposta non contiene la marca";
    return token;
}

std::string fetchTimestamp(const std::string& url, const Digest& imprint, std::string& error) {
    static std::once_flag curlReady;
    // Global libcurl setup runs once per process, even when several signing threads fetch at the
    // same time.
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    const std::string request = timestampRequest(imprint);
    if (request.empty()) return failed(error, url, "la richiesta non si compone");

    CURL* curl = curl_easy_init();
    if (!curl) return failed(error, url, "libcurl non si avvia");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string body;
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/timestamp-query");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Keeps libcurl's timeouts from using signals, which is needed when transfers run on several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferSeconds);
    // Only http and https URLs are fetched; any other scheme fails in curl_easy_perform.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The body is not copied by libcurl; request stays alive until the transfer has ended.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.size()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    // Read before cleanup, which frees the handle that holds it.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    // libcurl's detailed message is preferred when it wrote one.
    if (rc != CURLE_OK) return failed(error, url, errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    if (status != 200) return failed(error, url, "il server risponde " + std::to_string(status));
    std::string why;
    std::string token = timestampToken(request, body, why);
    if (token.empty()) return failed(error, url, why);
    return token;
}

} // namespace tuk::signing

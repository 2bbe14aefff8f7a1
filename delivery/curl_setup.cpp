/*
 * Holds the libcurl setup that the delivery's clients share: a one-time global init, the error
 * buffer and waits, mandatory verified TLS, and a split of result codes into settings faults
 * versus network faults. It also turns a failure into one line of text.
 */
#include "delivery/curl_setup.h"

#include "common/fs_name.h"

#include <mutex>

namespace tuk {

void curlInitOnce() {
    // call_once makes the global init run once, even when clients are created on several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool setWaits(CURL* h, char* errorBuffer, long connectSeconds, long responseSeconds) {
    bool ok = curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK;
    // NOSIGNAL keeps libcurl from using signals for its timeouts, which matters in a threaded
    // process.
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, connectSeconds) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SERVER_RESPONSE_TIMEOUT, responseSeconds) == CURLE_OK;
    // With a limit of 1 and a time of responseSeconds, a transfer below one byte per second for
    // that many seconds is aborted.
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
    return ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, responseSeconds) == CURLE_OK;
}

bool requireVerifiedTls(CURL* h, const std::string& caFile) {
    bool ok = curl_easy_setopt(h, CURLOPT_USE_SSL, long(CURLUSESSL_ALL)) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // A value of 2 requires the certificate's name to match the host.
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!caFile.empty()) {
        // Only the CA file of the settings: not the system's store beside it.
        const std::string ca = fsPath(caFile).string();
        ok = ok && curl_easy_setopt(h, CURLOPT_CAINFO, ca.c_str()) == CURLE_OK;
        ok = ok && curl_easy_setopt(h, CURLOPT_CAPATH, nullptr) == CURLE_OK;
    }
    return ok;
}

// Certificate, TLS, URL and authentication failures count as settings faults. Every other code,
// timeouts among them, falls to the default and is treated as possibly transient.
bool unusableSetup(CURLcode rc) {
    switch (rc) {
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_NOT_BUILT_IN:
    case CURLE_FAILED_INIT:
    case CURLE_USE_SSL_FAILED:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_AUTH_ERROR:
        return true;
    default:
        return false;
    }
}

std::string curlFailure(CURLcode rc, const char* errorBuffer) {
    // The buffer's text is more specific than curl_easy_strerror, so it is used when set. Trailing
    // line ends are dropped to keep the text on one line.
    std::string why = errorBuffer && errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(rc);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r'))
        why.pop_back();
    return why;
}

} // namespace tuk

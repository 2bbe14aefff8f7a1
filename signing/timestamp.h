#pragma once
// RFC 3161 timestamps over HTTP(S) with libcurl: a request for a SHA-256 imprint with a nonce and the
// authority's certificate asked for, the answer checked for status, imprint and nonce.

#include "signing/cms_signature.h"

#include <string>

namespace tuk::signing {

// The token (DER ContentInfo) of `url`'s answer for `imprint`; empty with `error` set (Italian).
std::string fetchTimestamp(const std::string& url, const Digest& imprint, std::string& error);

// The same over bytes already fetched: `request` the DER sent, `response` the DER received.
std::string timestampToken(const std::string& request, const std::string& response, std::string& error);

// The DER request for `imprint`.
std::string timestampRequest(const Digest& imprint);

} // namespace tuk::signing

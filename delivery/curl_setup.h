#pragma once
// What the libcurl clients of the delivery share: the library set up once, TLS required and verified, and
// which failures are the settings' and not the network's. Built only where libcurl was found.

#include <curl/curl.h>
#include <string>

namespace tuk {

// curl_global_init, once per process.
void curlInitOnce();

// TLS for the whole connection, the server's certificate and name verified against `caFile` alone (empty:
// the system's store). False when libcurl refused an option.
bool requireVerifiedTls(CURL* handle, const std::string& caFile);

// The error buffer, no signals, and the waits: `connectSeconds` to reach and greet the server,
// `responseSeconds` for each answer, and a transfer that moves nothing that long is dead. False when libcurl
// refused an option.
bool setWaits(CURL* handle, char* errorBuffer, long connectSeconds, long responseSeconds);

// Whether a failure means the server cannot be used as set (its certificate, TLS, the address, the
// login mechanism), rather than a network that may come back.
bool unusableSetup(CURLcode rc);

// Why a transfer failed: libcurl's error buffer, else the code's text; one line.
std::string curlFailure(CURLcode rc, const char* errorBuffer);

} // namespace tuk

#pragma once
// The signing tests' real parts: a test CA, signers and a timestamp authority made with openssl
// (make_pki.sh), an NSS database trusting the CA, a SoftHSM token, the loopback timestamp server
// (tsa_server.py), and the checks of a signed letter by pdfsig, openssl cms, qpdf and PDFBox. POSIX only; a
// missing tool is an error naming its package.

#include "tests/support/temp_dir.h"

#include <filesystem>
#include <string>

namespace tuk::test {

inline const std::string kSoftHsmModule = "/usr/lib/softhsm/libsofthsm2.so";

struct Tool {
    int status = -1;
    std::string output;
};
// A shell command's output (standard error included) and exit status.
Tool run(const std::string& command);
std::string shellWord(const std::filesystem::path& p);

struct Parts {
    TempDir dir;
    std::string error; // why the parts could not be made
    int tsaPid = -1, tsaPort = 0;

    Parts();
    ~Parts();
    std::string file(const char* name) const { return (dir.path() / name).string(); }
    std::string tsaUrl() const { return "http://127.0.0.1:" + std::to_string(tsaPort) + "/"; }
};
// Made once per test program (SOFTHSM2_CONF then names its token folder); the server stops at exit.
const Parts& parts();

// pdfsig (valid, trusted, signed by Mario Rossi, the whole file), openssl cms -verify over the byte ranges
// (signed attributes content-type, message-digest, signing-certificate-v2 and no signing time; the chain;
// the timestamp token when `timestamped`), qpdf --check, PDFBox's PDF/A-1b preflight when `archival`; and a
// byte changed inside a range makes pdfsig refuse the signature.
void expectVerified(const std::filesystem::path& pdfFile, bool timestamped, bool archival);

} // namespace tuk::test

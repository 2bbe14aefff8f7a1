/*
 * Test helpers for signed letters: they run shell commands and capture their output, build a test
 * PKI and a local timestamp server once per program, and check one signed PDF with external tools.
 * parts() builds its single Parts on the first call. make_pki.sh writes the keys into a temporary
 * folder, SOFTHSM2_CONF is set for the process, and the timestamp server is started and its port
 * read from its log; a failure is kept in `error` rather than thrown. expectVerified checks the
 * signature with pdfsig, takes the CMS out of /Contents by /ByteRange, verifies it with openssl,
 * inspects its attributes, checks the structure with qpdf and optionally PDF/A, and finally flips
 * one signed byte to see validation fail.
 */
#include "tests/signing/signing_parts.h"

#include "tests/support/mail_server.h"
#include "tests/support/pdfa_check.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <thread>

namespace tuk::test {

namespace fs = std::filesystem;

namespace {
const std::string kScripts = std::string(TUK_SIGNING_TEST_DIR) + "/";
} // namespace

// stderr is merged into the output. The status is the exit code, or -1 if the command did not exit
// normally; if popen fails, r is returned as constructed.
Tool run(const std::string& command) {
    Tool r;
    std::FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        r.output.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string shellWord(const fs::path& p) {
    return "'" + p.string() + "'";
}

// The log is polled every 50 ms for up to 20 seconds for "PORT n". If the server did not start
// (tsaPid not above zero), the loop is skipped and `error` is set.
Parts::Parts() {
    const Tool made = run(shellWord(kScripts + "make_pki.sh") + " " + shellWord(dir.path()));
    if (made.status != 0) {
        error = "the test PKI could not be made:\n" + made.output;
        return;
    }
    ::setenv("SOFTHSM2_CONF", (dir.path() / "softhsm2.conf").c_str(), 1);
    const fs::path log = dir.path() / "tsa.log";
    tsaPid = startProgram({"/usr/bin/python3", kScripts + "tsa_server.py", "--config", file("ca.cnf"),
                           "--cert", file("tsa.pem"), "--key", file("tsa.key"), "--chain", file("ca.pem")},
                          log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::smatch m;
    while (tsaPid > 0 && std::chrono::steady_clock::now() < deadline) {
        const std::string out = readFile(log);
        if (std::regex_search(out, m, std::regex("PORT (\\d+)"))) {
            tsaPort = std::stoi(m[1]);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    error = "the test timestamp server did not start:\n" + readFile(log);
}

Parts::~Parts() {
    stopProgram(tsaPid);
}

// A function-local static: built once on the first call and destroyed at program exit, which stops
// the timestamp server.
const Parts& parts() {
    static Parts p;
    return p;
}

namespace {
struct ByteRange {
    size_t a = 0, b = 0, c = 0, d = 0;
};

// Reads the first "/ByteRange [a b c d]", or leaves zeros if there is none. The signed bytes are
// [a, a+b) and [c, c+d), and the gap holds the hex /Contents.
ByteRange rangeOf(const std::string& pdf) {
    ByteRange r;
    std::smatch m;
    if (std::regex_search(pdf, m, std::regex(R"(/ByteRange \[(\d+) (\d+) (\d+) (\d+)\])"))) {
        r.a = std::stoul(m[1]);
        r.b = std::stoul(m[2]);
        r.c = std::stoul(m[3]);
        r.d = std::stoul(m[4]);
    }
    return r;
}

// The DER in /Contents, without the zeros after it.
std::string signatureOf(const std::string& pdf, const ByteRange& r) {
    std::string der;
    // Hex digits start at b+1, after '<', and stop before the '>' at c-1; each pair becomes one
    // byte.
    for (size_t i = r.b + 1; i + 1 < r.c - 1; i += 2)
        der += static_cast<char>(std::stoi(pdf.substr(i, 2), nullptr, 16));
    if (der.size() < 4 || der[0] != 0x30) return {};
    const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(der[i])); };
    // Length from the DER header of the outer SEQUENCE: 0x82 takes two length bytes plus 4 header
    // bytes, and 0x83 takes three plus 5. For example, 30 82 0A 10 gives 2576+4 = 2580 bytes. Any
    // other form gives an empty result.
    const size_t length = byte(1) == 0x82   ? (byte(2) << 8 | byte(3)) + 4
                          : byte(1) == 0x83 ? (byte(2) << 16 | byte(3) << 8 | byte(4)) + 5
                                            : 0;
    return length > 0 && length <= der.size() ? der.substr(0, length) : std::string();
}

} // namespace

void expectVerified(const fs::path& pdfFile, bool timestamped, bool archival) {
    const Parts& p = parts();
    const std::string nss = "sql:" + p.file("nss");
    const Tool sig = run("pdfsig -nssdir " + nss + " " + shellWord(pdfFile));
    EXPECT_NE(sig.output.find("Signature is Valid"), std::string::npos) << sig.output;
    EXPECT_NE(sig.output.find("Certificate is Trusted"), std::string::npos) << sig.output;
    EXPECT_NE(sig.output.find("Common Name: Mario Rossi"), std::string::npos) << sig.output;
    EXPECT_NE(sig.output.find("ETSI.CAdES.detached"), std::string::npos) << sig.output;
    EXPECT_NE(sig.output.find("Total document signed"), std::string::npos) << sig.output;

    const std::string bytes = readFile(pdfFile);
    const ByteRange r = rangeOf(bytes);
    // The signature must cover the file from its first byte (a = 0) to its last (c + d = size).
    ASSERT_EQ(r.a, 0u);
    ASSERT_EQ(r.c + r.d, bytes.size());
    const std::string der = signatureOf(bytes, r);
    ASSERT_FALSE(der.empty());
    const fs::path folder = pdfFile.parent_path();
    {
        std::FILE* f = std::fopen((folder / "sig.der").c_str(), "wb");
        std::fwrite(der.data(), 1, der.size(), f);
        std::fclose(f);
        // The signed content is every byte except the /Contents gap [b, c), verified as detached
        // content.
        const std::string signedBytes = bytes.substr(0, r.b) + bytes.substr(r.c);
        f = std::fopen((folder / "signed.bin").c_str(), "wb");
        std::fwrite(signedBytes.data(), 1, signedBytes.size(), f);
        std::fclose(f);
    }
    const Tool cms = run("openssl cms -verify -binary -inform DER -in " + shellWord(folder / "sig.der") +
                         " -content " + shellWord(folder / "signed.bin") + " -CAfile " +
                         shellWord(p.file("ca.pem")) + " -purpose any -out /dev/null");
    EXPECT_EQ(cms.status, 0) << cms.output;
    EXPECT_NE(cms.output.find("Verification successful"), std::string::npos) << cms.output;
    const Tool printed = run("openssl cms -cmsout -print -inform DER -in " + shellWord(folder / "sig.der"));
    // The signer's own signed attributes (a timestamp token's attributes come after them).
    const size_t from = printed.output.find("signedAttrs:");
    const std::string own = printed.output.substr(from, printed.output.find("unsignedAttrs:", from) - from);
    for (const char* attribute : {"contentType", "messageDigest", "id-smime-aa-signingCertificateV2"})
        EXPECT_NE(own.find(attribute), std::string::npos) << attribute;
    EXPECT_EQ(own.find("signingTime"), std::string::npos) << own;
    EXPECT_NE(printed.output.find("sha256"), std::string::npos);
    EXPECT_NE(printed.output.find("Tuk Test Root CA"), std::string::npos); // the chain came with it
    // A timestamp token appears exactly when `timestamped` is set.
    EXPECT_EQ(printed.output.find("id-smime-aa-timeStampToken") != std::string::npos, timestamped);

    const Tool check = run("qpdf --check " + shellWord(pdfFile));
    EXPECT_EQ(check.status, 0) << check.output;
    if (archival) {
        EXPECT_TRUE(pdfaValid(pdfaVerdict(pdfFile.string()))) << pdfaReport(pdfFile.string());
    }

    // One byte changed inside the signed ranges: the signature no longer holds.
    std::string changed = bytes;
    // Flips the lowest bit of the byte in the middle of the second signed range.
    changed[r.c + (r.d / 2)] ^= 0x01;
    const fs::path tampered = folder / "tampered.pdf";
    std::FILE* f = std::fopen(tampered.c_str(), "wb");
    std::fwrite(changed.data(), 1, changed.size(), f);
    std::fclose(f);
    const Tool bad = run("pdfsig -nssdir " + nss + " " + shellWord(tampered));
    EXPECT_EQ(bad.output.find("Signature is Valid"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Signature Validation: "), std::string::npos) << bad.output;
}

} // namespace tuk::test

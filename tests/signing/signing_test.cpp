#include "common/cp1252.h"
#include "config/context.h"
#include "config/options.h"
#include "pdf/writer.h"
#include "signing/letter_signing.h"
#include "tests/support/fake_operator.h"
#include "tests/support/mail_server.h"
#include "tests/support/pdfa_check.h"
#include "tests/support/temp_dir.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sys/wait.h>
#include <thread>

namespace tuk::test {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(TUK_DATA_DIR) + "/";
const std::string kScripts = std::string(TUK_SIGNING_TEST_DIR) + "/";
const std::string kModule = "/usr/lib/softhsm/libsofthsm2.so";

struct Tool {
    int status = -1;
    std::string output;
};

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

// The CA, the signers, the timestamp authority, the NSS database and the SoftHSM token, made once; the
// timestamp server runs until the program ends.
struct Parts {
    TempDir dir;
    std::string error;
    int tsaPid = -1, tsaPort = 0;

    Parts() {
        const Tool made = run(shellWord(kScripts + "make_pki.sh") + " " + shellWord(dir.path()));
        if (made.status != 0) {
            error = "the test PKI could not be made:\n" + made.output;
            return;
        }
        ::setenv("SOFTHSM2_CONF", (dir.path() / "softhsm2.conf").c_str(), 1);
        const fs::path log = dir.path() / "tsa.log";
        tsaPid =
            startProgram({"/usr/bin/python3", kScripts + "tsa_server.py", "--config", file("ca.cnf"),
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
    ~Parts() { stopProgram(tsaPid); }

    std::string file(const char* name) const { return (dir.path() / name).string(); }
    std::string tsaUrl() const { return "http://127.0.0.1:" + std::to_string(tsaPort) + "/"; }
};

const Parts& parts() {
    static Parts p;
    return p;
}

// A context whose main options are the built-in defaults, [Firma] as a test sets it.
struct Signing {
    FakeOperator op;
    SystemClock clock;
    TempDir home;
    Context ctx{home.folder(), op, clock, {}, home.folder()};

    Signing() { defineMainOptions(ctx.options); }
    void set(const char* key, const std::string& value) { ctx.options.at(kSigningSection, key).text = value; }
    void flag(const char* key, bool on = true) { ctx.options.at(kSigningSection, key).flag = on; }
    void fromFile(const char* p12) { set("certificato", parts().file(p12)); }
    void fromToken(const std::string& token = "Tuk Firma", const std::string& key = "firma") {
        set("pkcs11", kModule);
        set("token", token);
        set("chiave", key);
    }
    std::string activity() const {
        std::string all;
        for (const std::string& line : op.activity)
            all += line + "\n";
        return all;
    }
};

// A two-page letter of kind DI written to `file` as a run writes it; the writer's error, empty when written.
std::string writeLetter(const Context& ctx, const fs::path& file, bool archival, bool* signing = nullptr) {
    pdf::pdfWRITER w;
    if (archival) w.SetArchival({kData + "__font/", kData + "__icc/sRGB.icc"});
    w.SetScale(2);
    w.SetPaperSize(0);
    w.SetCompression(2, 2, 2);
    const bool signs = signing::signLetter(w, "DI", ctx);
    if (signing) *signing = signs;
    w.BeginDoc(file.string());
    for (int page = 1; page <= 2; ++page) {
        w.BeginPage();
        w.setFONT("Arial", 11, 0, 0);
        w.DrawText(20, 30, W("Diffida di pagamento - pagina ") + std::to_string(page));
        w.DrawText(20, 40, W("Perché il saldo di € 1.234,56 risulta ancora aperto"));
    }
    return w.EndDoc() ? "" : w.ErrDescription();
}

struct ByteRange {
    size_t a = 0, b = 0, c = 0, d = 0;
};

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
    for (size_t i = r.b + 1; i + 1 < r.c - 1; i += 2)
        der += static_cast<char>(std::stoi(pdf.substr(i, 2), nullptr, 16));
    if (der.size() < 4 || der[0] != 0x30) return {};
    const auto byte = [&](size_t i) { return static_cast<size_t>(static_cast<unsigned char>(der[i])); };
    const size_t length = byte(1) == 0x82   ? (byte(2) << 8 | byte(3)) + 4
                          : byte(1) == 0x83 ? (byte(2) << 16 | byte(3) << 8 | byte(4)) + 5
                                            : 0;
    return length > 0 && length <= der.size() ? der.substr(0, length) : std::string();
}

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
    ASSERT_EQ(r.a, 0u);
    ASSERT_EQ(r.c + r.d, bytes.size());
    const std::string der = signatureOf(bytes, r);
    ASSERT_FALSE(der.empty());
    const fs::path folder = pdfFile.parent_path();
    {
        std::FILE* f = std::fopen((folder / "sig.der").c_str(), "wb");
        std::fwrite(der.data(), 1, der.size(), f);
        std::fclose(f);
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
    EXPECT_EQ(printed.output.find("id-smime-aa-timeStampToken") != std::string::npos, timestamped);

    const Tool check = run("qpdf --check " + shellWord(pdfFile));
    EXPECT_EQ(check.status, 0) << check.output;
    if (archival) {
        EXPECT_TRUE(pdfaValid(pdfaVerdict(pdfFile.string()))) << pdfaReport(pdfFile.string());
    }

    // One byte changed inside the signed ranges: the signature no longer holds.
    std::string changed = bytes;
    changed[r.c + (r.d / 2)] ^= 0x01;
    const fs::path tampered = folder / "tampered.pdf";
    std::FILE* f = std::fopen(tampered.c_str(), "wb");
    std::fwrite(changed.data(), 1, changed.size(), f);
    std::fclose(f);
    const Tool bad = run("pdfsig -nssdir " + nss + " " + shellWord(tampered));
    EXPECT_EQ(bad.output.find("Signature is Valid"), std::string::npos) << bad.output;
    EXPECT_NE(bad.output.find("Signature Validation: "), std::string::npos) << bad.output;
}

TEST(SignedLetters, EveryKeySourceAndLevelGivesASignatureTheReadersAccept) {
    ASSERT_EQ(parts().error, "");
    struct Case {
        const char* name;
        bool token;
        bool timestamp;
        bool archival;
    };
    for (const Case& c :
         {Case{"PKCS#12, B-B", false, false, false}, Case{"PKCS#12, B-T, PDF/A", false, true, true},
          Case{"PKCS#11, B-B, PDF/A", true, false, true}, Case{"PKCS#11, B-T", true, true, false}}) {
        SCOPED_TRACE(c.name);
        Signing s;
        s.flag("firmaDI");
        if (c.token)
            s.fromToken();
        else
            s.fromFile("signer.p12");
        if (c.timestamp) s.set("tsaURL", parts().tsaUrl());
        ASSERT_EQ(signing::prepareSigning(s.ctx, "DI", "1234"), "");
        ASSERT_NE(s.ctx.signing, nullptr);
        EXPECT_NE(s.activity().find("pdfFIRMA firmatario Mario Rossi, certificato valido fino al 01/01/2036"),
                  std::string::npos)
            << s.activity();
        EXPECT_EQ(s.activity().find("attenzione"), std::string::npos);

        TempDir out;
        const fs::path file = out.path() / "DI_lettera.pdf";
        bool signs = false;
        ASSERT_EQ(writeLetter(s.ctx, file, c.archival, &signs), "");
        EXPECT_TRUE(signs);
        expectVerified(file, c.timestamp, c.archival);
    }
}

TEST(SignedLetters, AKeyThatCannotSignStopsBeforeAnyLetterWithAClearReason) {
    ASSERT_EQ(parts().error, "");
    struct Case {
        const char* name;
        const char* p12;   // else the token
        const char* token; // the token's label
        const char* key;
        const char* pin;
        const char* tsa; // "down": a closed port
        const char* reason;
    };
    const Case cases[] = {
        {"wrong PIN of the file", "signer.p12", "", "", "0000", "", "PIN errato per il certificato"},
        {"expired certificate", "expired.p12", "", "", "1234", "",
         "il certificato di Luigi Bianchi \xE8 scaduto il 01/01/2021"},
        {"missing file", "assente.p12", "", "", "1234", "", "il file del certificato non si apre"},
        {"token not present", nullptr, "Altra Carta", "firma", "1234", "",
         "il dispositivo di firma \"Altra Carta\" non \xE8 presente"},
        {"wrong PIN of the token", nullptr, "Tuk Firma", "firma", "9999", "",
         "PIN errato per il dispositivo \"Tuk Firma\""},
        {"key not on the token", nullptr, "Tuk Firma", "altra", "1234", "",
         "la chiave \"altra\" non \xE8 sul dispositivo \"Tuk Firma\""},
        {"timestamp server down", "signer.p12", "", "", "1234", "down", "marca temporale non ottenuta"},
        {"no PIN", "signer.p12", "", "", "", "", "manca il PIN (TUK_SIGN_PIN o --pin-file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Signing s;
        s.flag("firmaDI");
        if (c.p12)
            s.fromFile(c.p12);
        else
            s.fromToken(c.token, c.key);
        if (std::string(c.tsa) == "down") s.set("tsaURL", "http://127.0.0.1:1/");
        const std::string why = signing::prepareSigning(s.ctx, "DI", c.pin);
        EXPECT_EQ(why.rfind("Firma digitale: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        EXPECT_EQ(s.ctx.signing, nullptr);
        EXPECT_EQ(s.activity().find("pdfFIRMA"), std::string::npos);
    }
}

TEST(SignedLetters, OnlyTheKindsSetInFirmaAreSignedAndAnExpiryWithin30DaysIsLogged) {
    ASSERT_EQ(parts().error, "");
    Signing s;
    s.flag("firmaNE");
    s.fromFile("shortlived.p12");
    EXPECT_EQ(signing::prepareSigning(s.ctx, "DI", "1234"), "");
    EXPECT_EQ(s.ctx.signing, nullptr);
    EXPECT_EQ(signing::prepareSigning(s.ctx, "NE", "1234"), "");
    ASSERT_NE(s.ctx.signing, nullptr);
    EXPECT_NE(s.activity().find("pdfFIRMA firmatario Anna Verdi"), std::string::npos) << s.activity();
    EXPECT_TRUE(
        std::regex_search(s.activity(), std::regex("attenzione: il certificato scade tra (19|20) giorni")))
        << s.activity();

    // A DI letter in that context is not signed.
    TempDir out;
    bool signs = true;
    ASSERT_EQ(writeLetter(s.ctx, out.path() / "DI.pdf", false, &signs), "");
    EXPECT_FALSE(signs);
    EXPECT_EQ(readFile(out.path() / "DI.pdf").find("/Type /Sig"), std::string::npos);
}

} // namespace
} // namespace tuk::test

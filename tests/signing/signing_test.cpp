/*
 * Checks that a letter signed through the [Firma] options either comes out as a PDF that outside
 * readers accept, or is refused with a stated reason before any letter is written. Signing builds
 * a context on the default main options, and a test then picks the key source (a PKCS#12 file or a
 * PKCS#11 token), the timestamp URL and the kinds to sign. prepareSigning opens the key and sets
 * ctx.signing. writeLetter then lets signLetter hook the writer before BeginDoc, and
 * expectVerified checks the file. prepareSigning must run before a signed kind is written;
 * otherwise the write fails and no file is left.
 */
#include "common/cp1252.h"
#include "config/context.h"
#include "config/options.h"
#include "pdf/writer.h"
#include "signing/letter_signing.h"
#include "tests/signing/signing_parts.h"
#include "tests/support/fake_operator.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <regex>

namespace tuk::test {
namespace {

namespace fs = std::filesystem;

// The trailing slash lets the font folder and the ICC profile path be appended directly.
const std::string kData = std::string(TUK_DATA_DIR) + "/";

// A context whose main options are the built-in defaults, [Firma] as a test sets it.
struct Signing {
    FakeOperator op;
    SystemClock clock;
    TempDir home;
    // home is declared before ctx, and members are built in declaration order, so its folder
    // already exists when the Context takes it.
    Context ctx{home.folder(), op, clock, {}, home.folder()};

    // The options are defined in the body, after ctx exists, so that set and flag can reach the
    // [Firma] keys through options.at.
    Signing() { defineMainOptions(ctx.options); }
    void set(const char* key, const std::string& value) { ctx.options.at(kSigningSection, key).text = value; }
    void flag(const char* key, bool on = true) { ctx.options.at(kSigningSection, key).flag = on; }
    // Certificate files live in the shared parts' temporary folder, so a name such as "signer.p12"
    // resolves there.
    void fromFile(const char* p12) { set("certificato", parts().file(p12)); }
    // The defaults name the token and key that the parts create; the refusal cases pass another
    // label or key instead.
    void fromToken(const std::string& token = "Tuk Firma", const std::string& key = "firma") {
        set("pkcs11", kSoftHsmModule);
        set("token", token);
        set("chiave", key);
    }
    // Joins every logged line with a newline, so a test can search the whole log with one find or
    // regex.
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
    // PDF/A output needs the embedded fonts folder and the sRGB ICC profile from the data folder.
    if (archival) w.SetArchival({kData + "__font/", kData + "__icc/sRGB.icc"});
    w.SetScale(2);
    w.SetPaperSize(0);
    w.SetCompression(2, 2, 2);
    // signLetter is asked before BeginDoc so that it can prepare the writer; its answer says
    // whether this kind is signed, and it is stored only when the caller passed a pointer.
    const bool signs = signing::signLetter(w, "DI", ctx);
    if (signing) *signing = signs;
    w.BeginDoc(file.string());
    for (int page = 1; page <= 2; ++page) {
        w.BeginPage();
        w.setFONT("Arial", 11, 0, 0);
        w.DrawText(20, 30, W("Diffida di pagamento - pagina ") + std::to_string(page));
        w.DrawText(20, 40, W("Perché il saldo di € 1.234,56 risulta ancora aperto"));
    }
    // An empty string means EndDoc succeeded; otherwise the writer's own error text is returned.
    return w.EndDoc() ? "" : w.ErrDescription();
}

TEST(SignedLetters, EveryKeySourceAndLevelGivesASignatureTheReadersAccept) {
    ASSERT_EQ(parts().error, "");
    struct Case {
        const char* name;
        bool token;
        bool timestamp;
        bool archival;
    };
    // Each key source is paired once with each level (B-B and B-T), and PDF/A output is switched
    // on in exactly one case of each pair.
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
        // Only the B-T cases point tsaURL at the loopback server; B-B cases leave it unset.
        if (c.timestamp) s.set("tsaURL", parts().tsaUrl());
        ASSERT_EQ(signing::prepareSigning(s.ctx, "DI", "1234"), "");
        ASSERT_NE(s.ctx.signing, nullptr);
        EXPECT_NE(s.activity().find("pdfFIRMA firmatario Mario Rossi, certificato valido fino al 01/01/2036"),
                  std::string::npos)
            << s.activity();
        // The signer's certificate is long-lived, so no expiry warning may be logged.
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
        // "down" points tsaURL at port 1 on loopback, where nothing listens.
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
        // rfind at position 0 tests for a prefix: every refusal must start with "Firma digitale:
        // ".
        EXPECT_EQ(why.rfind("Firma digitale: ", 0), 0u) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        // A refusal leaves no signing state and logs no signer line.
        EXPECT_EQ(s.ctx.signing, nullptr);
        EXPECT_EQ(s.activity().find("pdfFIRMA"), std::string::npos);
    }
}

TEST(SignedLetters, OnlyTheKindsSetInFirmaAreSignedAndAnExpiryWithin30DaysIsLogged) {
    ASSERT_EQ(parts().error, "");
    Signing s;
    s.flag("firmaNE");
    // This certificate expires within 30 days, which triggers the warning checked below.
    s.fromFile("shortlived.p12");
    // DI is not flagged in this context, so preparing it succeeds but opens nothing.
    EXPECT_EQ(signing::prepareSigning(s.ctx, "DI", "1234"), "");
    EXPECT_EQ(s.ctx.signing, nullptr);
    EXPECT_EQ(signing::prepareSigning(s.ctx, "NE", "1234"), "");
    ASSERT_NE(s.ctx.signing, nullptr);
    EXPECT_NE(s.activity().find("pdfFIRMA firmatario Anna Verdi"), std::string::npos) << s.activity();
    // Accepts either of two day counts instead of one exact figure.
    EXPECT_TRUE(
        std::regex_search(s.activity(), std::regex("attenzione: il certificato scade tra (19|20) giorni")))
        << s.activity();

    // A DI letter in that context is not signed.
    TempDir out;
    // signs starts true, so the check after the write proves that writeLetter cleared it.
    bool signs = true;
    ASSERT_EQ(writeLetter(s.ctx, out.path() / "DI.pdf", false, &signs), "");
    EXPECT_FALSE(signs);
    // An unsigned letter must carry no signature dictionary at all.
    EXPECT_EQ(readFile(out.path() / "DI.pdf").find("/Type /Sig"), std::string::npos);

    // A kind [Firma] signs whose key was never opened (a run without the check) leaves no letter.
    Signing unopened;
    // DI is flagged, but prepareSigning is never called, so ctx.signing stays null when the writer
    // asks for it.
    unopened.flag("firmaDI");
    const std::string error = writeLetter(unopened.ctx, out.path() / "DI_unsigned.pdf", false, &signs);
    EXPECT_FALSE(signs);
    EXPECT_NE(error.find(W("la chiave non è stata aperta prima della lavorazione")), std::string::npos)
        << error;
    // The failed write must leave no partial file behind.
    EXPECT_FALSE(fs::exists(out.path() / "DI_unsigned.pdf"));
}

} // namespace
} // namespace tuk::test

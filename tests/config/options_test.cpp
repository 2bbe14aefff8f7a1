/*
 * Tests readMainOptions, which fills ctx.options from the main options file and sets the Context's
 * archive flags, using defaults for anything absent. It also tests the toggles and the saver that
 * write the two archive flags back while keeping the rest of the file. The fixture writes the file
 * as [Opzioni] followed by the given lines. The cases cover every default, per-key value rules,
 * the choice of letterhead, the missing-file message and write-back.
 */
#include "config/ini.h"
#include "config/options.h"
#include "settings_fixture.h"

namespace tuk {
namespace {

// Fixture that writes a fresh options file for each read.
struct MainOptions : test::SettingsFixture {
    // Each call rewrites the whole file with [Opzioni] first and CRLF line ends, then reads it
    // into the Context.
    bool readWith(std::initializer_list<std::string_view> extraLines) {
        std::vector<std::string_view> lines{"[Opzioni]"};
        lines.insert(lines.end(), extraLines);
        std::string text;
        for (std::string_view l : lines)
            text += W(l) + "\r\n";
        dir.write(kOptionsFile, text);
        return readMainOptions(ctx);
    }
};

TEST_F(MainOptions, SectionAloneGivesEveryDefaultAndBothArchiveItemsOff) {
    // Only the section header is present, so every option takes its default, including those of
    // [Invio] and [Firma], which the file lacks.
    ASSERT_TRUE(readWith({}));
    const std::string img = path("__img/");
    // describe gives one line per setting in reading order: file name, section and key joined by
    // dots, then "=" and the value. Picture options resolve to full paths under "__img", while
    // fontOCRB and the address book keep their text as written.
    const std::vector<std::string> expected = {
        "Tuk_SpoolManager_BRIX.Opzioni.headLOGO=" + img + "BRIX_Spool_Head_BANN.jpg",
        "Tuk_SpoolManager_BRIX.Opzioni.headLOGO2=",
        "Tuk_SpoolManager_BRIX.Opzioni.logoLEFT=11",
        "Tuk_SpoolManager_BRIX.Opzioni.logoTOP=7",
        "Tuk_SpoolManager_BRIX.Opzioni.logoWIDTH=184",
        "Tuk_SpoolManager_BRIX.Opzioni.logoHEIGHT=27",
        "Tuk_SpoolManager_BRIX.Opzioni.headADDR=" + img + "BRIX_Spool_Addr_BANN.jpg",
        "Tuk_SpoolManager_BRIX.Opzioni.addrLEFT=12",
        "Tuk_SpoolManager_BRIX.Opzioni.addrTOP=30",
        "Tuk_SpoolManager_BRIX.Opzioni.addrWIDTH=64",
        "Tuk_SpoolManager_BRIX.Opzioni.addrHEIGHT=24",
        "Tuk_SpoolManager_BRIX.Opzioni.textHorOFFSET=10",
        "Tuk_SpoolManager_BRIX.Opzioni.textVerOFFSET=62",
        "Tuk_SpoolManager_BRIX.Opzioni.textHSPACING=2.75",
        "Tuk_SpoolManager_BRIX.Opzioni.textLSPACING=2.25",
        "Tuk_SpoolManager_BRIX.Opzioni.textFontNAME=Courier",
        "Tuk_SpoolManager_BRIX.Opzioni.textFontSIZE=10",
        "Tuk_SpoolManager_BRIX.Opzioni.fontOCRB=__font\\brixOCRB.ttf",
        "Tuk_SpoolManager_BRIX.Opzioni.formBULLETTIN=" + img + "BRIX_Spool_Bollettino.jpg",
        "Tuk_SpoolManager_BRIX.Opzioni.bollTD=896",
        "Tuk_SpoolManager_BRIX.Opzioni.bollCONTO=40506070",
        "Tuk_SpoolManager_BRIX.Opzioni.bollBRIX1=BRIX ITALIA S.R.L. 24069 BORGOLUNGO VERDE",
        "Tuk_SpoolManager_BRIX.Opzioni.bollBRIX2=VIA DELLE INDUSTRIE 12",
        "Tuk_SpoolManager_BRIX.Opzioni.faiBACKUP=0",
        "Tuk_SpoolManager_BRIX.Opzioni.chiediBACKUP=0",
        "Tuk_SpoolManager_BRIX.Opzioni.pdfA=0",
        "Tuk_SpoolManager_BRIX.Opzioni.pdfJOBS=0",
        "Tuk_SpoolManager_BRIX.Invio.rubrica=Tuk_SpoolManager_Rubrica.csv",
        "Tuk_SpoolManager_BRIX.Invio.smtpURL=",
        "Tuk_SpoolManager_BRIX.Invio.smtpUTENTE=",
        "Tuk_SpoolManager_BRIX.Invio.mittente=",
        "Tuk_SpoolManager_BRIX.Invio.imapURL=",
        "Tuk_SpoolManager_BRIX.Invio.imapUTENTE=",
        "Tuk_SpoolManager_BRIX.Invio.certificati=",
        "Tuk_SpoolManager_BRIX.Invio.certificatiPEC=",
        "Tuk_SpoolManager_BRIX.Invio.limiteMINUTO=6",
        "Tuk_SpoolManager_BRIX.Invio.oggettoDI=Diffida di pagamento - cliente $$CODICE$$",
        W("Tuk_SpoolManager_BRIX.Invio.testoDI=Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in "
          "formato PDF "
          "la diffida di pagamento del $$DATA$$ relativa alla posizione cliente $$CODICE$$.\\n"
          "Per qualsiasi chiarimento l'Ufficio Crediti è a Vostra disposizione.\\n\\nDistinti saluti\\n\\n"
          "BRIX ITALIA S.R.L. - Ufficio Crediti"),
        "Tuk_SpoolManager_BRIX.Invio.oggettoNE=Invito alla negoziazione assistita - cliente $$CODICE$$",
        W("Tuk_SpoolManager_BRIX.Invio.testoNE=Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in "
          "formato PDF "
          "l'invito del $$DATA$$ alla stipulazione di una convenzione di negoziazione assistita, relativo "
          "alla "
          "posizione cliente $$CODICE$$.\\nPer qualsiasi chiarimento l'Ufficio Crediti è a Vostra "
          "disposizione.\\n\\nDistinti saluti\\n\\n"
          "BRIX ITALIA S.R.L. - Ufficio Crediti"),
        "Tuk_SpoolManager_BRIX.Invio.oggettoPR=Preavviso di azione giudiziaria - cliente $$CODICE$$",
        W("Tuk_SpoolManager_BRIX.Invio.testoPR=Spett.le $$NOME$$,\\n\\nin allegato Vi trasmettiamo in "
          "formato PDF "
          "il preavviso di azione giudiziaria del $$DATA$$ relativo alla posizione cliente $$CODICE$$.\\n"
          "Per qualsiasi chiarimento l'Ufficio Crediti è a Vostra disposizione.\\n\\nDistinti saluti\\n\\n"
          "BRIX ITALIA S.R.L. - Ufficio Crediti"),
        "Tuk_SpoolManager_BRIX.Firma.firmaDI=0",
        "Tuk_SpoolManager_BRIX.Firma.firmaNE=0",
        "Tuk_SpoolManager_BRIX.Firma.firmaPR=0",
        "Tuk_SpoolManager_BRIX.Firma.firmaSA=0",
        "Tuk_SpoolManager_BRIX.Firma.firmaPS=0",
        "Tuk_SpoolManager_BRIX.Firma.certificato=",
        "Tuk_SpoolManager_BRIX.Firma.pkcs11=",
        "Tuk_SpoolManager_BRIX.Firma.token=",
        "Tuk_SpoolManager_BRIX.Firma.chiave=",
        "Tuk_SpoolManager_BRIX.Firma.tsaURL=",
        "Tuk_SpoolManager_BRIX.Firma.aspetto=0",
    };
    EXPECT_EQ(ctx.options.describe(), expected);
    EXPECT_FALSE(ctx.fBAK);
    EXPECT_FALSE(ctx.fAskBAK);
    // With archiving off, the ask-before-archiving item is disabled as well.
    EXPECT_FALSE(ctx.fAskBAKEnabled);
    // iniFILE holds the options file's full path after a successful read.
    EXPECT_EQ(ctx.iniFILE, dir.folder() + kOptionsFile);
    EXPECT_TRUE(op.messages.empty());
}

// One option line and the value its setting should print after reading.
struct ValueCase {
    const char* line;
    const char* key;
    const char* expected; // as printed
};

class OptionRules : public MainOptions, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(OptionRules, ValueOrDefault) {
    ASSERT_TRUE(readWith({GetParam().line}));
    EXPECT_EQ(settingValueText(ctx.options.at(GetParam().key)), GetParam().expected);
}

// "12mm" is rejected outright and gives the default, while 10000 and "1e3" are accepted. A flag is
// on only for "1", blanks around it allowed; "01", "-1" and "yes" read as 0. An empty text keeps
// its default, but quotes make a single blank a value of its own, and pdfJOBS falls back to 0 for
// text.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionRules,
    ::testing::Values(
        ValueCase{"textHSPACING=2.5", "textHSPACING", "2.5"},
        ValueCase{"textHSPACING=abc", "textHSPACING", "2.75"},
        ValueCase{"textHSPACING=2,75", "textHSPACING", "2"}, // Italian comma: cut at the comma
        ValueCase{"textHSPACING=", "textHSPACING", "2.75"}, ValueCase{"logoLEFT=  -3  ", "logoLEFT", "-3"},
        ValueCase{"logoLEFT=12mm", "logoLEFT", "11"},
        // Beyond a float or beyond any page: the default, like text.
        ValueCase{"logoLEFT=1e39", "logoLEFT", "11"}, ValueCase{"logoLEFT=-1e39", "logoLEFT", "11"},
        ValueCase{"logoTOP=10001", "logoTOP", "7"}, ValueCase{"logoTOP=-20000", "logoTOP", "7"},
        ValueCase{"logoTOP=10000", "logoTOP", "10000"}, ValueCase{"textFontSIZE=1e3", "textFontSIZE", "1000"},
        ValueCase{"textFontNAME=Helvetica", "textFontNAME", "Helvetica"},
        ValueCase{"textFontNAME=\" \"", "textFontNAME", " "},
        ValueCase{"bollBRIX2=", "bollBRIX2", "VIA DELLE INDUSTRIE 12"},
        ValueCase{"fontOCRB=__font\\altro.ttf", "fontOCRB", "__font\\altro.ttf"},
        ValueCase{"faiBACKUP=1", "faiBACKUP", "1"}, ValueCase{"faiBACKUP= 1 ", "faiBACKUP", "1"},
        ValueCase{"faiBACKUP=yes", "faiBACKUP", "0"}, ValueCase{"faiBACKUP=-1", "faiBACKUP", "0"},
        ValueCase{"chiediBACKUP=01", "chiediBACKUP", "0"}, ValueCase{"FAIBACKUP=1", "faiBACKUP", "1"},
        ValueCase{"pdfA=1", "pdfA", "1"}, ValueCase{"pdfA=yes", "pdfA", "0"},
        ValueCase{"PDFA= 1", "pdfA", "1"}, ValueCase{"pdfJOBS=4", "pdfJOBS", "4"},
        ValueCase{"pdfJOBS=tanti", "pdfJOBS", "0"}));

TEST_F(MainOptions, LetterheadPrefersHeadLogo2ThenHeadLogoThenTheDefault) {
    dir.write("__img/mine.jpg", "x");
    dir.write("__img/other.jpg", "x");
    struct Case {
        std::initializer_list<std::string_view> lines;
        std::string letterhead;
    } cases[] = {
        {{"headLOGO=__img\\mine.jpg"}, path("__img/mine.jpg")},
        {{"headLOGO=__img\\missing.jpg"}, path("__img/BRIX_Spool_Head_BANN.jpg")},
        {{"headLOGO=__img\\mine.jpg", "headLOGO2=__img\\other.jpg"}, path("__img/other.jpg")},
        {{"headLOGO=__img\\mine.jpg", "headLOGO2=__img\\missing.jpg"}, path("__img/mine.jpg")},
        {{"headLOGO2=__img\\other.jpg"}, path("__img/other.jpg")},
        {{"headLOGO=__img"}, path("__img/BRIX_Spool_Head_BANN.jpg")}, // a folder is no picture
    };
    // headLOGO2 wins when its file exists, then headLOGO when its file exists, otherwise the
    // default. The chosen path is stored under headLOGO, and a folder does not count as a picture.
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith(c.lines));
        EXPECT_EQ(ctx.options.text("headLOGO"), c.letterhead) << *c.lines.begin();
    }
}

TEST_F(MainOptions, ArchiveItemsFollowTheFlags) {
    struct Case {
        const char* fai;
        const char* chiedi;
        bool fBAK, fAskBAK, enabled;
    } cases[] = {
        {"faiBACKUP=1", "chiediBACKUP=1", true, true, true},
        {"faiBACKUP=1", "chiediBACKUP=0", true, false, true},
        {"faiBACKUP=0", "chiediBACKUP=1", false, true, false},
    };
    // fBAK follows faiBACKUP and fAskBAK follows chiediBACKUP independently; the ask item is
    // enabled only when archiving is on.
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith({c.fai, c.chiedi}));
        EXPECT_EQ(ctx.fBAK, c.fBAK) << c.fai << c.chiedi;
        EXPECT_EQ(ctx.fAskBAK, c.fAskBAK) << c.fai << c.chiedi;
        EXPECT_EQ(ctx.fAskBAKEnabled, c.enabled) << c.fai << c.chiedi;
    }
}

TEST_F(MainOptions, MissingFileStopsWithItsMessage) {
    // No options file exists, so the reader fails with one error message naming the file's full
    // path.
    EXPECT_FALSE(readMainOptions(ctx));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, "Mancano i parametri di base");
    EXPECT_EQ(op.messages[0].text, "Il file dei parametri di base non esiste!\r\n\r\n[" + dir.folder() +
                                       "Tuk_SpoolManager_BRIX.ini]");
    EXPECT_EQ(op.messages[0].icon, Icon::Error);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())); // nothing written
}

TEST_F(MainOptions, TogglesAreWrittenBackKeepingTheRestOfTheFile) {
    // The comment line and the unrelated key must survive each write-back in their places.
    ASSERT_TRUE(readWith({"; archive", "faiBACKUP=1", "textHSPACING=2.25", "chiediBACKUP=0"}));
    // Reads both flags back from disk with a new reader and joins them as two characters, e.g.
    // "10" for archiving on and asking off.
    auto flags = [&] {
        IniReader ini(dir.folder() + kOptionsFile);
        return ini.read("Opzioni", "faiBACKUP") + ini.read("Opzioni", "chiediBACKUP");
    };

    // Archiving was on, so this first toggle turns it off, disables the ask item and writes both
    // flags.
    toggleArchiving(ctx);
    EXPECT_FALSE(ctx.fBAK);
    EXPECT_FALSE(ctx.fAskBAKEnabled);
    EXPECT_EQ(flags(), "00");

    toggleArchiving(ctx);
    EXPECT_TRUE(ctx.fBAK);
    EXPECT_TRUE(ctx.fAskBAKEnabled);
    EXPECT_FALSE(ctx.fAskBAK); // its own check mark is not touched
    EXPECT_EQ(flags(), "10");

    // toggleAsking flips only fAskBAK and writes it back.
    toggleAsking(ctx);
    EXPECT_TRUE(ctx.fAskBAK);
    EXPECT_EQ(flags(), "11");
    // Only the two flag lines were rewritten in place; every other line is byte for byte as the
    // fixture wrote it.
    EXPECT_EQ(dir.read(kOptionsFile),
              "[Opzioni]\r\n; archive\r\nfaiBACKUP=1\r\ntextHSPACING=2.25\r\nchiediBACKUP=1\r\n");
}

TEST_F(MainOptions, SavingRecreatesADeletedFile) {
    // No options file was written, so saveArchiveFlags creates one holding the section and both
    // flags; chiediBACKUP is written as 0 because fAskBAK was never set.
    ctx.fBAK = true;
    saveArchiveFlags(ctx);
    EXPECT_EQ(dir.read(kOptionsFile), "[Opzioni]\r\nfaiBACKUP=1\r\nchiediBACKUP=0\r\n");
}

} // namespace
} // namespace tuk

/*
 * Checks the DIFFIDE, NEGOZIAZIONI and PREAVVISI layout readers against one table row per kind.
 * The parameterised suite covers the count, order, sections and uniqueness of each kind's keys,
 * the defaults when only the section header is present, the message for a missing file, and how
 * numbers and texts replace defaults. LayoutFiles then checks concrete default values and the
 * rules for the print step and for pictures. Each reader fills its own SettingsGroup in the shared
 * Context and sets ctx.iniFILE to the file it read.
 */
#include "config/layouts.h"
#include "settings_fixture.h"

#include <functional>

namespace tuk {
namespace {

// One layout kind: its file and section, the expected number of keys with the first and last of
// them, the single picture key read from [Opzioni] instead, the text of the missing-file message,
// the reader, and the Context member it fills.
struct Kind {
    LayoutKind kind;
    const char* file;
    const char* section;
    size_t keys;
    const char* firstKey;
    const char* lastKey;
    const char* pictureInOptions; // "" when none
    const char* missingText;
    bool (*read)(Context&);
    // A pointer to a member, applied to the fixture's Context with .* in group().
    SettingsGroup Context::*group;
};

// Diffide has 111 keys, Negoziazioni 84 and Preavvisi 83. Preavvisi names no [Opzioni] picture, so
// each of its keys is expected in its own section.
const Kind kKinds[] = {
    {LayoutKind::Diffide, kDiffideFile, "Diffide", 111, "fntZ01", "txtSY", "difQI1",
     "Il file dei parametri delle DIFFIDE non esiste!", readLayoutDIFFIDE, &Context::diffide},
    {LayoutKind::Negoziazioni, kNegoziazioniFile, "negoziazioni", 84, "fntZ01", "txtTH", "imgQ01",
     "Il file dei parametri dei NEGOZIAZIONI non esiste!", readLayoutNEGOZIAZIONI, &Context::negoziazioni},
    {LayoutKind::Preavvisi, kPreavvisiFile, "Preavvisi", 83, "fntZ01", "txtP1H", "",
     "Il file dei parametri dei PREAVVISI non esiste!", readLayoutPREAVVISI, &Context::preavvisi},
};

class Layout : public test::SettingsFixture, public ::testing::WithParamInterface<Kind> {
protected:
    // Picks the Context group that belongs to the kind under test.
    SettingsGroup& group() { return ctx.*GetParam().group; }
    // Writes the kind's file from the given lines, replacing any earlier content, then runs that
    // kind's reader on the shared Context.
    bool readWith(std::initializer_list<std::string_view> lines) {
        dir.write(GetParam().file, test::iniText(lines));
        return GetParam().read(ctx);
    }
};

TEST_P(Layout, KeysInReadingOrderInTheirSections) {
    const Kind& k = GetParam();
    // An empty file still counts as present, so the reader succeeds and every key takes its
    // default.
    ASSERT_TRUE(readWith({}));
    const auto& all = group().all();
    ASSERT_EQ(all.size(), k.keys);
    EXPECT_EQ(all.front().key, k.firstKey);
    EXPECT_EQ(all.back().key, k.lastKey);
    // Each key must lie in the kind's section, except the one picture key that belongs to
    // [Opzioni], and no two keys may share a name.
    for (const Setting& s : all) {
        bool inOptions = s.key == k.pictureInOptions;
        EXPECT_EQ(s.section, inOptions ? "Opzioni" : k.section) << s.key;
        for (const Setting& other : all) {
            if (&other != &s) {
                EXPECT_NE(s.key, other.key);
            }
        }
    }
    // Reading records the layout file's full path in the Context.
    EXPECT_EQ(ctx.iniFILE, path(k.file));
}

TEST_P(Layout, SectionAloneGivesTheDefaults) {
    ASSERT_TRUE(readWith({std::string("[") + GetParam().section + "]"}));
    // The expected values come from a fresh group filled by defineLayout and reset against the
    // Context's settings environment; describe() renders both groups as comparable text.
    SettingsGroup defaults(GetParam().file);
    defineLayout(GetParam().kind, defaults);
    defaults.reset(ctx.settingsEnv());
    EXPECT_EQ(group().describe(), defaults.describe());
    // Defaults alone raise no message.
    EXPECT_TRUE(op.messages.empty());
}

TEST_P(Layout, MissingFileStopsWithTheKindsMessage) {
    const Kind& k = GetParam();
    // The fixture wrote no file, so the reader fails and shows exactly one error message.
    EXPECT_FALSE(k.read(ctx));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, "Mancano i parametri di stampa");
    EXPECT_EQ(op.messages[0].text, std::string(k.missingText) + "\r\n\r\n[" + path(k.file) + "]");
    EXPECT_EQ(op.messages[0].icon, Icon::Error);
}

TEST_P(Layout, NumbersAndTextsReplaceDefaultsByTheirRules) {
    const Kind& k = GetParam();
    std::string sec = std::string("[") + k.section + "]";
    // Each case is a line and the value expected afterwards, nullptr meaning the default stays.
    // "100.5" is kept and "100,5" is cut to 100 at the comma. Non-numeric or empty numbers and
    // empty texts keep the default, names match without case and with blanks trimmed, and quotes
    // keep a text's inner blanks.
    struct Case {
        const char* line;
        const char* key;
        const char* expected;
    } cases[] = {
        {"txtCX=100.5", "txtCX", "100.5"}, {"txtCX=abc", "txtCX", nullptr},
        {"txtCX=100,5", "txtCX", "100"},   {"txtCX=", "txtCX", nullptr},
        {"TXTcx = 7 ", "txtCX", "7"},      {"fntZ01=Helvetica", "fntZ01", "Helvetica"},
        {"fntZ01=", "fntZ01", nullptr},    {"fntZ03=\"Courier \"", "fntZ03", "Courier "},
    };
    // Every case rewrites the file and rereads it; the expected default comes from a fresh group,
    // never from the group just read.
    for (const Case& c : cases) {
        ASSERT_TRUE(readWith({sec, c.line}));
        SettingsGroup defaults(k.file);
        defineLayout(k.kind, defaults);
        defaults.reset(ctx.settingsEnv());
        std::string expected = c.expected ? c.expected : settingValueText(defaults.at(c.key));
        EXPECT_EQ(settingValueText(group().at(c.key)), expected) << c.line;
    }
}

// The generated test names are the kinds' section names.
INSTANTIATE_TEST_SUITE_P(Kinds, Layout, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.section); });

struct LayoutFiles : test::SettingsFixture {};

TEST_F(LayoutFiles, DefaultsOfTheThreeKinds) {
    dir.write(kDiffideFile, "[Diffide]\r\n");
    dir.write(kNegoziazioniFile, "[negoziazioni]\r\n");
    dir.write(kPreavvisiFile, "[Preavvisi]\r\n");
    // All three read into one Context, each into its own group; iniFILE is left at the last file
    // read, which the end of the test checks.
    ASSERT_TRUE(readLayoutDIFFIDE(ctx) && readLayoutNEGOZIAZIONI(ctx) && readLayoutPREAVVISI(ctx));
    // Default pictures resolve to full paths under "__img" in the test folder, even though no such
    // files were written.
    const std::string img = path("__img/");
    struct Case {
        const SettingsGroup& group;
        const char* key;
        std::string expected;
    } cases[] = {
        {ctx.diffide, "fntZ01", "Times"},
        {ctx.diffide, "fntZ02", "Courier"},
        {ctx.diffide, "fntZ03", "Arial"},
        {ctx.diffide, "stpZ02", "2.75"},
        {ctx.diffide, "intZ1X1", "5"},
        {ctx.diffide, "intZ2X2", "205"},
        {ctx.diffide, "intA01", img + "BRIX_Spool_Head_BANN_AvvTOLVEN.jpg"},
        {ctx.diffide, "intA02", img + "BRIX_Spool_Head_BANN_AvvTOLVEN_2.jpg"},
        {ctx.diffide, "intA0H", "28"},
        {ctx.diffide, "indB01", "Spett.le"},
        {ctx.diffide, "txtDX", "190"},
        {ctx.diffide, "txtHY", "121"},
        {ctx.diffide, "txtH3V", "95"},
        {ctx.diffide, "txtH5V", "175"},
        {ctx.diffide, "txtK02", W("€")},
        {ctx.diffide, "inLL1X", "30"},
        {ctx.diffide, "txtO01",
         W("Avviso che in difetto di pagamento nel termine indicato, procederò "
           "giudizialmente al recupero")},
        {ctx.diffide, "difQI1", img + "Brix_AvvTolven.jpg"},
        {ctx.diffide, "txtQ1H", "13"},
        {ctx.diffide, "txtR03", "- C/c postale n. 40506070"},
        {ctx.diffide, "txtSY", "285"},
        {ctx.negoziazioni, "indB01", "Spett.le "},
        {ctx.negoziazioni, "txtD01", "Rif.: codice cliente "},
        {ctx.negoziazioni, "txtDY", "94"},
        {ctx.negoziazioni, "txtE1T", "<u>Oggetto: <b>Brix Italia Srl / $$CLIENTE$$</b>"},
        {ctx.negoziazioni, "txtG1Y", "125"},
        {ctx.negoziazioni, "txtP2Y", "236.5"},
        {ctx.negoziazioni, "txtP05", W("È autentica")},
        {ctx.negoziazioni, "imgQ01", ""},
        {ctx.negoziazioni, "txtR4Y", "276"},
        {ctx.negoziazioni, "txtTH", "0.01"},
        {ctx.preavvisi, "stpZ02", "4.1"},
        {ctx.preavvisi, "txtZ2Y2", "100"},
        {ctx.preavvisi, "intA1T", "ULTIMO AVVISO !!!"},
        {ctx.preavvisi, "intA2Y", "95"},
        {ctx.preavvisi, "txtDT", "Rif.: codice cliente"},
        {ctx.preavvisi, "txtE1H", "15"},
        {ctx.preavvisi, "txtG2T",
         "Il suddetto debito deriva dal mancato pagamento della/e fattura/e, di seguito "
         "elencata/e, oltre agli interessi ed alle spese legali::"},
        {ctx.preavvisi, "txtH1V", "32"},
        {ctx.preavvisi, "txtH3V", "100"},
        {ctx.preavvisi, "txtL1T", "INTERESSI"},
        {ctx.preavvisi, "txtJ3Y", "245"},
        {ctx.preavvisi, "txtP2T", "Brix Italia Srl"},
    };
    // fileName() and the key in the failure text tell which group and setting failed.
    for (const Case& c : cases)
        EXPECT_EQ(settingValueText(c.group.at(c.key)), c.expected) << c.group.fileName() << " " << c.key;
    EXPECT_EQ(ctx.iniFILE, path(kPreavvisiFile));
}

TEST_F(LayoutFiles, StepMustBePositive) {
    // stpZ02 must be a positive number. 0, -1, "0,5" (cut at the comma to 0) and plain text all
    // fall back to 2.75, while 3 and 0.5 are kept.
    struct Case {
        const char* value;
        const char* expected;
    } cases[] = {{"0", "2.75"}, {"-1", "2.75"}, {"3", "3"}, {"0,5", "2.75"}, {"x", "2.75"}, {"0.5", "0.5"}};
    for (const Case& c : cases) {
        dir.write(kDiffideFile, test::iniText({"[Diffide]", std::string("stpZ02=") + c.value}));
        ASSERT_TRUE(readLayoutDIFFIDE(ctx));
        EXPECT_EQ(settingValueText(ctx.diffide.at("stpZ02")), c.expected) << c.value;
    }
}

TEST_F(LayoutFiles, PicturesMustExistAndComeFromTheirSection) {
    dir.write("__img/firma.jpg", "x");
    const std::string firma = path("__img/firma.jpg");
    const std::string defaultSignature = path("__img/Brix_AvvTolven.jpg");
    // difQI1 counts only under [Opzioni]; the same line under [Diffide] is ignored. A picture that
    // does not exist falls back to the default path. A value written with backslashes yields the
    // full path that path() gives for the slashed form.
    struct Case {
        std::initializer_list<std::string_view> lines;
        const char* key;
        std::string expected;
    } cases[] = {
        {{"[Opzioni]", "difQI1=__img\\firma.jpg"}, "difQI1", firma},
        {{"[Diffide]", "difQI1=__img\\firma.jpg"}, "difQI1", defaultSignature}, // wrong section
        {{"[Opzioni]", "difQI1=__img\\missing.jpg"}, "difQI1", defaultSignature},
        {{"[Diffide]", "intA01=__img\\missing.jpg"},
         "intA01",
         path("__img/BRIX_Spool_Head_BANN_AvvTOLVEN.jpg")},
        // "/" is kept as written: Windows takes it as a separator too.
        {{"[Diffide]", "intA02=__img/firma.jpg"}, "intA02", dir.folder() + "__img/firma.jpg"},
    };
    for (const Case& c : cases) {
        dir.write(kDiffideFile, test::iniText(c.lines));
        ASSERT_TRUE(readLayoutDIFFIDE(ctx));
        // The key's line, the second of each case, labels a failure.
        EXPECT_EQ(ctx.diffide.text(c.key), c.expected) << *(c.lines.begin() + 1);
    }

    dir.write(kNegoziazioniFile, test::iniText({"[Opzioni]", "imgQ01=__img\\firma.jpg"}));
    ASSERT_TRUE(readLayoutNEGOZIAZIONI(ctx));
    // imgQ01 follows the same [Opzioni] rule when NEGOZIAZIONI is read.
    EXPECT_EQ(ctx.negoziazioni.text("imgQ01"), firma);
    dir.write(kNegoziazioniFile, test::iniText({"[Opzioni]", "imgQ01=__img\\none.jpg"}));
    ASSERT_TRUE(readLayoutNEGOZIAZIONI(ctx));
    // Unlike difQI1, a missing imgQ01 falls back to its empty default.
    EXPECT_EQ(ctx.negoziazioni.text("imgQ01"), "");
}

} // namespace
} // namespace tuk

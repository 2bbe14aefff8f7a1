/*
 * Tests how a letter's subject and body come from the options: the placeholders $$NOME$$,
 * $$CODICE$$ and $$DATA$$ are filled from MailFields, each kind (DI, NE, PR) has its own default
 * subject and body, and values are made into single lines. Also tests message ids: the domain
 * taken from the sender, the shape of the id, its repeatability for fixed inputs and its
 * uniqueness when the random part is left out.
 */
#include "common/cp1252.h"
#include "config/options.h"
#include "config/settings.h"
#include "delivery/mail_text.h"
#include "delivery/message_id.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace tuk {
namespace {

// Fields in order are name, code and date, as the first case below shows.
const MailFields kRossi{"ROSSI MARIO", "000123", "05/03/2026"};

TEST(MailText, PlaceholdersAreFilledOnce) {
    // Only exact upper-case names are replaced. In "$$$NOME$$$", the match takes the inner $$
    // pairs and leaves one dollar on each side.
    const std::pair<std::string, std::string> cases[] = {
        {"$$NOME$$ - $$CODICE$$ - $$DATA$$", "ROSSI MARIO - 000123 - 05/03/2026"},
        {"$$CODICE$$$$CODICE$$", "000123000123"},
        {"$$nome$$ $$ALTRO$$ $$NOME $$", "$$nome$$ $$ALTRO$$ $$NOME $$"},
        {"$$$NOME$$$", "$ROSSI MARIO$"},
        {"", ""},
    };
    for (const auto& [text, filled] : cases)
        EXPECT_EQ(fillPlaceholders(text, kRossi), filled) << text;
    // A value that names a placeholder stays as it is.
    EXPECT_EQ(fillPlaceholders("$$NOME$$ $$CODICE$$", {"$$CODICE$$", "$$DATA$$", {}}), "$$CODICE$$ $$DATA$$");
}

struct Defaults : ::testing::Test {
    SettingsGroup options{"Tuk_SpoolManager_BRIX.ini"};
    void SetUp() override {
        defineMainOptions(options);
        // Resets every option to its default, so each test starts from the built-in texts.
        options.reset({});
    }
};

TEST_F(Defaults, EachKindHasItsOwnSubjectAndABodyWithLineBreaks) {
    const MailText di = mailText(options, "DI", kRossi);
    EXPECT_EQ(di.subject, "Diffida di pagamento - cliente 000123");
    EXPECT_EQ(di.body,
              W("Spett.le ROSSI MARIO,\r\n\r\nin allegato Vi trasmettiamo in formato PDF la diffida di "
                "pagamento del 05/03/2026 relativa alla posizione cliente 000123.\r\nPer qualsiasi "
                "chiarimento l'Ufficio Crediti è a Vostra disposizione.\r\n\r\nDistinti saluti\r\n\r\n"
                "BRIX ITALIA S.R.L. - Ufficio Crediti"));
    const MailText ne = mailText(options, "NE", kRossi);
    EXPECT_EQ(ne.subject, "Invito alla negoziazione assistita - cliente 000123");
    EXPECT_NE(ne.body.find(
                  "l'invito del 05/03/2026 alla stipulazione di una convenzione di negoziazione assistita"),
              std::string::npos);
    const MailText pr = mailText(options, "PR", kRossi);
    EXPECT_EQ(pr.subject, "Preavviso di azione giudiziaria - cliente 000123");
    EXPECT_NE(pr.body.find("il preavviso di azione giudiziaria del 05/03/2026"), std::string::npos);
    for (const MailText* m : {&di, &ne, &pr}) {
        EXPECT_EQ(m->body.find("$$"), std::string::npos) << m->body;
        // Every literal backslash-n pair in a default body has become a CRLF line break.
        EXPECT_EQ(m->body.find("\\n"), std::string::npos) << m->body;
    }
}

TEST_F(Defaults, ValuesAreOneLineWithoutTheBlanksAround) {
    options.at("oggettoDI").text = "\t$$NOME$$ ($$CODICE$$)";
    options.at("testoDI").text = "$$NOME$$\\n$$CODICE$$";
    // CR and LF inside a value each become a space, and blanks at either end are trimmed. A value
    // therefore cannot start a new header line. Only the template's backslash-n becomes CRLF.
    const MailText m = mailText(options, "DI", {"ROSSI\r\nBcc: x@example.it   ", "  000123 ", {}});
    EXPECT_EQ(m.subject, "ROSSI  Bcc: x@example.it (000123)");
    EXPECT_EQ(m.body, "ROSSI  Bcc: x@example.it\r\n000123");
}

TEST(MessageId, DomainOfTheSender) {
    // The domain is lower-cased. An @ inside a quoted name is ignored. A missing domain, a blank,
    // an empty label or a stray bracket gives the fallback domain.
    const std::pair<const char*, const char*> cases[] = {
        {"crediti@Brix.IT", "brix.it"},
        {"Ufficio Crediti <crediti@pec.brix.it>", "pec.brix.it"},
        {"\"a@b\" <crediti@brix.it>", "brix.it"},
        {"", "tuk-spoolmanager.invalid"},
        {"crediti", "tuk-spoolmanager.invalid"},
        {"crediti@bri x.it", "tuk-spoolmanager.invalid"},
        {"crediti@.it", "tuk-spoolmanager.invalid"},
        {"crediti@brix.it>", "tuk-spoolmanager.invalid"},
    };
    for (const auto& [sender, domain] : cases)
        EXPECT_EQ(messageIdDomain(sender), domain) << sender;
    // A domain with a character beyond ASCII also falls back.
    EXPECT_EQ(messageIdDomain(W("crediti@brìx.it")), "tuk-spoolmanager.invalid");
}

TEST(MessageId, ClockFileAndRandomPartMakeItUnique) {
    const DateTime now{2026, 3, 5, 14, 25, 1, 7};
    const std::string file = W("DI_2026-03-05_142501_NICOLÒ----_000123.pdf");
    const std::string id = makeMessageId("crediti@brix.it", now, file, 0xff);
    // The id is the clock to the second, then milliseconds in three digits (7 gives 007), then 16
    // hex digits that depend on the file name, then the random part 0xff in 16 hex digits.
    EXPECT_TRUE(std::regex_match(
        id, std::regex("<20260305142501\\.007\\.[0-9a-f]{16}\\.00000000000000ff@brix\\.it>")))
        << id;
    EXPECT_EQ(makeMessageId("crediti@brix.it", now, file, 0xff), id);
    EXPECT_NE(makeMessageId("crediti@brix.it", now, "DI_other.pdf", 0xff), id);

    std::set<std::string> ids;
    // With the random part left out, 1000 calls with the same clock and file still give 1000
    // different ids.
    for (int i = 0; i < 1000; ++i)
        ids.insert(makeMessageId("crediti@brix.it", now, file));
    EXPECT_EQ(ids.size(), 1000u);
}

} // namespace
} // namespace tuk

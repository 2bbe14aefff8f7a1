/*
 * Checks that reading the main options file from the user's settings folder fills the "Invio"
 * section of the context, and how the address book's file name is resolved against that folder.
 * The fixture builds a context over two temporary folders, a fake operator and a fixed clock.
 * readOptions writes the text through W to the options file and requires the read to succeed
 * before any check runs.
 */
#include "common/cp1252.h"
#include "common/fs_name.h"
#include "config/context.h"
#include "config/options.h"
#include "delivery/address_book.h"
#include "support/fake_operator.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

struct DeliverySettings : ::testing::Test {
    test::TempDir program, user;
    test::FakeOperator op;
    FixedClock clock{DateTime{2026, 3, 5, 14, 25, 1, 0}};
    // Declared after the folders, operator and clock it refers to, because members are initialised
    // in declaration order.
    Context ctx{program.folder(), op, clock, {}, user.folder()};

    void readOptions(std::string_view text) {
        user.write(kOptionsFile, W(text));
        ASSERT_TRUE(readMainOptions(ctx));
    }
};

// Section "Invio" read from the settings folder's options file: a value given replaces its default.
TEST_F(DeliverySettings, ValuesOfTheFileReplaceTheDefaults) {
    readOptions("[Opzioni]\r\n[Invio]\r\nsmtpURL=smtps://posta.brix.it:465\r\nmittente=Ufficio Crediti "
                "<crediti@brix.it>\r\nlimiteMINUTO=10\r\noggettoDI=Diffida n. $$CODICE$$\r\ntestoNE=\r\n");
    EXPECT_EQ(ctx.options.text("smtpURL"), "smtps://posta.brix.it:465");
    EXPECT_EQ(ctx.options.text("mittente"), "Ufficio Crediti <crediti@brix.it>");
    EXPECT_EQ(ctx.options.number("limiteMINUTO"), 10);
    EXPECT_EQ(ctx.options.text("oggettoDI"), "Diffida n. $$CODICE$$");
    // An empty value keeps the default, whose text holds a literal backslash-n pair rather than a
    // line break.
    EXPECT_EQ(ctx.options.text("testoNE").rfind("Spett.le $$NOME$$,\\n", 0), 0u); // empty: the default
    // A key the file does not give reads as an empty text.
    EXPECT_EQ(ctx.options.text("smtpUTENTE"), "");
    EXPECT_EQ(ctx.options.at(kDeliverySection, "rubrica").text, "Tuk_SpoolManager_Rubrica.csv");
    EXPECT_FALSE(ctx.options.has("password"));
}

// The book is looked for in the settings folder unless its name says where it is.
TEST_F(DeliverySettings, TheBookIsInTheSettingsFolderUnlessNamedWithARoot) {
    readOptions("[Invio]\r\n");
    EXPECT_EQ(addressBookFile(ctx), user.folder() + "Tuk_SpoolManager_Rubrica.csv");
    // The backslash in the value becomes the platform separator kSep, and the relative name is
    // joined to the user folder.
    ctx.options.at("rubrica").text = "clienti\\rubrica.csv";
    EXPECT_EQ(addressBookFile(ctx), user.folder() + "clienti" + kSep + "rubrica.csv");
    // A name with a root is used unchanged.
    const std::string rooted = program.folder() + "rubrica.csv";
    ctx.options.at("rubrica").text = rooted;
    EXPECT_EQ(addressBookFile(ctx), rooted);
}

} // namespace
} // namespace tuk

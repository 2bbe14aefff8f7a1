/*
 * Tests amountInWords. An amount written with thousands dots and a decimal comma becomes the euros
 * as one run-together Italian word, then a slash and the cents as two figures, in CP-1252 as W
 * gives the expected UTF-8. Whole euros read as /00, and a single decimal counts as tens, so
 * 1.234,5 ends /50. Words elide as Italian does: ventuno before mila gives ventunmila, while
 * centootto keeps both o's. Text with other characters, three decimals, or a billion and more
 * gives empty text.
 */
#include "common/cp1252.h"
#include "compose/amount_words.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

TEST(AmountInWords, WritesTheEurosInOneItalianWordAndTheCentsInFigures) {
    struct Case {
        const char* amount;
        const char* words; // UTF-8
    } cases[] = {
        {"39.208,52", "trentanovemiladuecentootto/52"},
        {"0,50", "zero/50"},
        {"1,00", "uno/00"},
        {"3,00", "tre/00"},
        {"11,00", "undici/00"},
        {"17,00", "diciassette/00"},
        {"21,00", "ventuno/00"},
        {"23,00", "ventitré/00"},
        {"28,00", "ventotto/00"},
        {"31,00", "trentuno/00"},
        {"38,00", "trentotto/00"},
        {"70,00", "settanta/00"},
        {"101,00", "centouno/00"},
        {"103,00", "centotré/00"},
        {"108,00", "centootto/00"},
        {"180,00", "centottanta/00"},
        {"188,00", "centottantotto/00"},
        {"1.000,00", "mille/00"},
        {"1.003,00", "milletré/00"},
        {"1.100,00", "millecento/00"},
        {"2.000,00", "duemila/00"},
        {"3.000,00", "tremila/00"},
        {"21.000,00", "ventunmila/00"},
        {"100.000,00", "centomila/00"},
        {"1.000.000,00", "unmilione/00"},
        {"1.000.001,00", "unmilioneuno/00"},
        {"2.000.000,00", "duemilioni/00"},
        {"21.000.000,00", "ventunmilioni/00"},
        {"1.234,5", "milleduecentotrentaquattro/50"},
        {"56", "cinquantasei/00"},
        {"999.999.999,99", "novecentonovantanovemilioninovecentonovantanovemilanovecentonovantanove/99"},
        // Not an amount the slip can write.
        {"", ""},
        {"12a,00", ""},
        {"1,234", ""},
        {"1.000.000.000,00", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(amountInWords(c.amount), W(c.words)) << c.amount;
}

} // namespace
} // namespace tuk

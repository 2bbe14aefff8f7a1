/*
 * Checks the helpers that lay spool text out in fixed columns. Each input holds parts split by
 * "@?" followed by two digits, and each helper places its values so that they end at set columns.
 * endColumn measures where a value ends. Empty and truncated input must not throw.
 */
#include "common/cp1252.h"
#include "spool/asc_columns.h"

#include <gtest/gtest.h>

namespace tuk {
namespace {

// Column where the last character of `value` ends, 1-based.
size_t endColumn(const std::string& text, std::string_view value) {
    // rfind takes the last occurrence, and at + size is the 1-based column of the last character.
    // For example, "12" in "ABC     12" starts at index 8, which gives column 10. A value that is
    // absent gives 0.
    size_t at = text.rfind(value);
    return at == std::string::npos ? 0 : at + value.size();
}

// "ABC" gets five blanks so that "12" ends at column 10. A text already past column 10 gets a
// single blank before the value instead.
TEST(AscColumns, RightAlignFallsBackToOneBlank) {
    std::string t = "ABC";
    rightAlign(t, "12", 10);
    EXPECT_EQ(t, "ABC     12");
    std::string full(12, 'x');
    rightAlign(full, "12", 10);
    EXPECT_EQ(full, std::string(12, 'x') + " 12");
}

// Fewer than five parts, as in the two-part and empty inputs, makes doCOL1 return no line.
TEST(AscColumns, Col1NeedsFiveParts) {
    std::optional<std::string> ok = doCOL1("   OPERAZIONE@?10DATA@?10DARE@?10AVERE@?12SALDO");
    ASSERT_TRUE(ok);
    EXPECT_EQ(endColumn(*ok, "DATA"), 29u);
    EXPECT_EQ(endColumn(*ok, "SALDO"), 80u);
    EXPECT_FALSE(doCOL1("   OPERAZIONE@?10DATA"));
    EXPECT_FALSE(doCOL1(""));
}

// With two values, the columns are filled from the end. The first value still ends at column 63
// and the last at 80, and a trailing minus sign pushes the end to 81.
TEST(AscColumns, Col2FillsMissingColumnsFromTheFront) {
    std::string two = doCOL2("NOTA ACCREDITO @?5410,00@?7120,00");
    EXPECT_TRUE(two.starts_with("NOTA ACCREDITO"));
    EXPECT_EQ(endColumn(two, "10,00"), 63u);
    EXPECT_EQ(endColumn(two, "20,00"), 80u);
    std::string minus = doCOL2("FATTURA VENDITA @?2001/02/2023@?37100,00@?54200,00@?71300,00-");
    EXPECT_EQ(endColumn(minus, "01/02/2023"), 29u);
    EXPECT_EQ(endColumn(minus, "300,00-"), 81u);
}

TEST(AscColumns, Col12AndCol3AndBol) {
    std::string b = doCOL12("   BONIFICO@?2015/04/2023@?37100,00");
    EXPECT_EQ(endColumn(b, "15/04/2023"), 29u);
    EXPECT_EQ(endColumn(b, "100,00"), 46u);
    EXPECT_EQ(doCOL3("@?05SALDO TOTALE@?60 1,00"), "SALDO TOTALE   1,00");
    // Without an amount part, doCOL3 writes "0/0" after the label.
    EXPECT_EQ(doCOL3("@?05SALDO TOTALE"), "SALDO TOTALE  0/0");
    std::string bol = doBOL3("@?05IMPORTO EFFETTO INSOLUTO 23/02/15@?50DI E@?65 99,00 E");
    EXPECT_TRUE(bol.starts_with("IMPORTO EFFETTO INSOLUTO   SCAD. 15.02.23"));
    EXPECT_EQ(endColumn(bol, W("DI €")), 65u);
    EXPECT_EQ(endColumn(bol, "99,00"), 80u);
    std::string pay = doBOL2("@?05IMPORTO DA PAGARE@?65 1,00");
    EXPECT_EQ(endColumn(pay, W("DI €")), 65u);
    EXPECT_EQ(endColumn(pay, "1,00"), 80u);
    // Empty input and a lone marker character must not throw.
    EXPECT_NO_THROW(doBOL3(""));
    EXPECT_NO_THROW(doCOL12("@"));
}

} // namespace
} // namespace tuk

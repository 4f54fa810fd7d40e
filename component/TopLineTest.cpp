// The top line's helpers: zero filling, trimming the prefix, the printed
// check digits.
#include "CMC7.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Width counts the bytes already there, so "123" at width 4 gains one zero. A text as wide as
// asked, or a width of zero or less, comes back unfilled.
TEST(CompletaZeros, FillsOnTheLeftWithAtMostTwelveZeros)
{
    // The last row needs 10 zeros before 250 ones, 260 bytes in all; the cut to 255 falls on the
    // right, so the zeros stay and five ones go.
    const struct {
        std::string text;
        int width;
        std::string filled;
    } cases[] = {
        {"", 3, "000"},
        {"18", 3, "018"},
        {"123", 4, "0123"},
        {"98264", 10, "0000098264"},
        {"341", 3, "341"},
        {"12345", 3, "12345"},   // nothing is cut
        {" 1", 4, "00 1"},       // nor trimmed
        {"x", 0, "x"},
        {"x", -5, "x"},
        {"", 20, "000000000000"}, // twelve zeros at most
        {"7", 30, "0000000000007"},
        {std::string(300, '1'), 3, std::string(255, '1')},
        {std::string(250, '1'), 260, "0000000000" + std::string(245, '1')}, // cut to 255
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::CompletaZeros(c.text, c.width), c.filled) << c.text << " " << c.width;
    }
}

TEST(Apara, DropsControlCharactersAndSpacesAtBothEnds)
{
    // The length given with the NUL row keeps its first byte, where a plain literal would end at
    // once. The 0xA0 literals are split because a hex escape would take in the digits 466 after
    // it. That byte stays since blanks are compared as unsigned values: 160 is above 32.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"466", "466"},
        {"  466\t\r\n", "466"},
        {std::string("\0\x1F 4 6\x20", 6), "4 6"},
        {"\xA0" "466\xA0", "\xA0" "466\xA0"}, // a no-break space is not a blank
        {"\x7F", "\x7F"},
        {"   ", ""},
    };
    for (const auto& [text, trimmed] : cases) {
        EXPECT_EQ(TCMC7::Apara(text), trimmed) << text;
    }
}

TEST(CompletaLinha, FillsEachFieldAndComputesItsCheckDigits)
{
    using L = TCMC7::LinhaSuperior;
    // Where a digit is written as a call, the row checks which text is weighed rather than the
    // rule itself: the filled fields, with C1 taken over compe, banco and agencia joined in that
    // order, as in "0482372862".
    const struct {
        std::string compe, banco, agencia, conta, cheque;
        L line;
    } cases[] = {
        {"18", "341", "123", "", "", {"018", "341", "0123", "0000000000", "000000", '6', '6', '0', '0'}},
        {"", "", "", "", "", {"000", "000", "0000", "0000000000", "000000", '0', '0', '0', '0'}},
        {"48", "237", "2862", "98264", "173",
         {"048", "237", "2862", "0000098264", "000173", TCMC7::DVAgencia("2862", "237"),
          TCMC7::Modulo11("0482372862"), TCMC7::Modulo11("0000098264"), TCMC7::Modulo11("000173")}},
        // Remainder 10 of the branch digit: "X" for bank 001.
        {"1", "1", "6", "1", "1", {"001", "001", "0006", "0000000001", "000001", 'X', TCMC7::Modulo11("0010010006"),
                                   TCMC7::Modulo11("0000000001"), TCMC7::Modulo11("000001")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::CompletaLinha(c.compe, c.banco, c.agencia, c.conta, c.cheque), c.line)
            << c.compe << "|" << c.banco << "|" << c.agencia;
    }
}

} // namespace

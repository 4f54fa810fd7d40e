#include "CMC7.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RuleCase {
    std::string text;
    char expected;
};

TEST(Modulo10, BandCheckDigits)
{
    const RuleCase cases[] = {
        {"2372862", '9'},    // first group of the example band, sum 31
        {"0480001735", '4'}, // second group, sum 26
        {"4660098264", '2'}, // account with prefix 466, sum 48
        {"0000982642", '1'},
        {"10", '9'},         // second from the right is weighed 1
        {"100", '8'},        // third from the right is weighed 2 again
        {"", '0'},
        {"0000000000", '0'}, // remainder 0
        {"12A", '9'},        // A counts 17, 34 folds to 7
        {"z", '5'},          // z counts 74, 148 folds to 1 + 4: the 8 is not counted
        {" ", '0'},          // negative sum -32
        {"9 9", '8'},        // the space counts -16 at weight 1: sum 2
        {"\xB0", '0'},       // code 176 counts -128: negative products are not folded
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::Modulo10(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Modulo11, TopLineCheckDigits)
{
    const RuleCase cases[] = {
        {"", '0'},
        {"014", '0'},        // remainder 0
        {"006", '0'},        // remainder 1
        {"5", '1'},          // remainder 10
        {"1", '9'},
        {"000173", '2'},
        {"0482372862", '8'},
        {"0183410123", '6'}, // C1 of clearing code 018, bank 341, branch 0123
        {"0000012345", '5'},
        {"000042", '6'},
        {"100000000", '9'},  // weights wrap after 9: the 1 is weighed 2 again
        {"10000000", '2'},   // weight 9
        {"   ", '0'},        // negative sum
        {"A", '0'},          // sum 34, remainder 1
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::Modulo11(c.text), c.expected) << '"' << c.text << '"';
    }
}

TEST(Modulo11, WeighsTheFirst255CharactersOnly)
{
    // The 255th character from the right is weighed 8: sum 8, digit 3.
    const std::string leading_one = "1" + std::string(254, '0');
    EXPECT_EQ(TCMC7::Modulo11(leading_one), '3');
    // A 256th character is cut off with the rest of a too-long text.
    EXPECT_EQ(TCMC7::Modulo11(leading_one + "0"), '3');
    EXPECT_EQ(TCMC7::Modulo11(std::string(255, '0') + "1"), '0');
}

struct BranchCase {
    std::string agencia;
    std::string banco;
    char expected;
};

TEST(DVAgencia, BranchCheckDigit)
{
    const BranchCase cases[] = {
        {"2862", "237", '2'},
        {"2862", "001", '2'},
        {"2862", "", '2'},
        {"0123", "341", '6'},
        // Remainder 10: the letter depends on the whole bank text.
        {"0006", "001", 'X'},
        {"0006", "237", 'P'},
        {"0006", "341", '0'},
        {"0006", "1", '0'},
        {"0006", "0001", '0'},
        {"0006", "001 ", '0'},
        {"0006", "", '0'},
        {"100000000", "", '9'}, // weights wrap after 2: the 1 is weighed 9 again
        {"10000000", "", '2'},
        {"", "001", '0'},
        {" ", "001", '/'},      // sum -144, remainder -1
        {"   2", "", '&'},      // sum -16*(8+7+6)+2*9 = -318, remainder -10
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::DVAgencia(c.agencia, c.banco), c.expected)
            << '"' << c.agencia << "\" bank \"" << c.banco << '"';
    }
}

TEST(DigitConversions, SignedEightBitDigitValues)
{
    const struct {
        unsigned char code;
        int value;
    } cases[] = {
        {'0', 0}, {'9', 9}, {':', 10}, {'/', -1}, {' ', -16}, {'A', 17}, {'a', 49},
        {175, 127}, {176, -128}, {233, -71}, {0, -48}, {255, -49},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::ValorDigito(static_cast<char>(c.code)), c.value) << int(c.code);
    }
    EXPECT_EQ(TCMC7::CharDigito(-10), '&');
    EXPECT_EQ(TCMC7::CharDigito(0), '0');
    EXPECT_EQ(TCMC7::CharDigito(9), '9');
}

TEST(DigitConversions, CharDigitoUndoesValorDigitoForEveryByte)
{
    for (int code = 0; code < 256; ++code) {
        const char c = static_cast<char>(code);
        EXPECT_EQ(TCMC7::CharDigito(TCMC7::ValorDigito(c)), c) << code;
    }
}

} // namespace

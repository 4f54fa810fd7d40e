/*
 * Checks the conversions in both directions: chosen bytes against their code points, all 256 bytes
 * there and back, characters with no byte, and the cut at a byte limit.
 */
#include "Windows1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Windows1252, CodePointsOfTheWindowsBlock)
{
    // Each row is tried both ways. 0x81, 0x8D and 0x9D are unassigned codes that must keep their
    // own number.
    const struct {
        unsigned char byte;
        char32_t cp;
    } cases[] = {
        {'0', U'0'},   {0xE1, U'á'},  {0xC7, U'Ç'},   {0xB2, U'²'},   {0xA0, 0xA0},
        {0x80, U'€'},  {0x8A, U'Š'},  {0x93, U'“'},   {0x9F, U'Ÿ'},
        {0x81, 0x81},  {0x8D, 0x8D},  {0x9D, 0x9D},   {0x00, 0x00},   {0xFF, U'ÿ'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(windows1252::ToCodePoint(static_cast<char>(c.byte)), c.cp) << int(c.byte);
        EXPECT_EQ(static_cast<unsigned char>(windows1252::FromCodePoint(c.cp)), c.byte)
            << int(c.byte);
    }
}

TEST(Windows1252, EveryByteRoundTrips)
{
    // The counter is an int because an unsigned char would wrap before reaching 256 and the loop
    // would not end.
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        EXPECT_EQ(windows1252::FromCodePoint(windows1252::ToCodePoint(byte)), byte) << b;
    }
}

TEST(Windows1252, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
    // U+0080 and U+0093 are Latin-1 controls whose bytes Windows-1252 gives
    // to the euro sign and a curly quote.
    EXPECT_EQ(windows1252::FromUnicode(U"a\u4E2D\U0001F600\u0080\u0093z"), "a????z");
}

TEST(Windows1252, FromUnicodeStopsAtMaxBytes)
{
    EXPECT_EQ(windows1252::FromUnicode(std::u32string(1000, U'9'), 255).size(), 255U);
    // The limit counts converted bytes: ê takes one, so four bytes reach the n.
    EXPECT_EQ(windows1252::FromUnicode(U"Agência", 4), "Ag\xEAn");
    EXPECT_EQ(windows1252::ToUnicode("CMC7 Inv\xE1lido !"), U"CMC7 Inválido !");
}

} // namespace

/*
 * Checks what is read from a band text: its validity, its five parts and its bare digits. Tables
 * give texts with known answers, and ExpectParts compares the parts one by one so that a failure
 * names the band. A last test builds random texts and holds SoNumeros to a plain byte loop, then
 * checks that a text and its digits alone get the same verdict.
 */
#include "CMC7.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

const std::string kInvalid(TCMC7::InvalidPart);

struct Parts {
    std::string banco, agencia, compe, cheque, conta;
};

Parts ExtractAll(const std::string& band)
{
    return {TCMC7::ExtraiBanco(band), TCMC7::ExtraiAgencia(band), TCMC7::ExtraiCompe(band),
            TCMC7::ExtraiCheque(band), TCMC7::ExtraiConta(band)};
}

void ExpectParts(const std::string& band, const Parts& want)
{
    const Parts got = ExtractAll(band);
    EXPECT_EQ(got.banco, want.banco) << band;
    EXPECT_EQ(got.agencia, want.agencia) << band;
    EXPECT_EQ(got.compe, want.compe) << band;
    EXPECT_EQ(got.cheque, want.cheque) << band;
    EXPECT_EQ(got.conta, want.conta) << band;
}

// Shared by the cases whose digits are the example cheque's, including those with a wrong check
// digit, since extraction needs only a count of 30.
const Parts kExample{"237", "2862", "048", "000173", "0000982642"};

struct BandCase {
    std::string band;
    bool valid;
    Parts parts; // what extraction gives, check digits or not
};

TEST(ValidaCMC7, BandTextsAsReadersDeliverThem)
{
    // Symbols are skipped, not compared: "Banda: " adds no digit, but the 7 of "CMC7 " makes 31
    // and spoils the band. In the case with 466 between asterisks, the digits after position 19
    // are 4660098264 and the check digit 2. The literal after \xB2 is split because a hex escape
    // would otherwise take in the digits that follow.
    const BandCase cases[] = {
        {"<23728624<0480001735>900009826421:", true, kExample},
        {"237 2862 4 048 000173 5 9 0000982642 1", true, kExample},
        {"237286240480001735900009826421", true, kExample},
        {"Banda: <23728624<0480001735>900009826421:", true, kExample},
        {"<23728624<0480001735>9000098\xB2" "26421:", true, kExample}, // superscript two
        {"\xB9\xB2\xB3<23728624<0480001735>900009826421:\xB9", true, kExample},
        {"<23728624>0480001735>9*466*00982642:", true,
         {"237", "2862", "048", "000173", "4660098264"}},
        // A wrong check digit: invalid, but the parts are still there.
        {"<23728624<0480001735>900009826422:", false, kExample}, // position 30
        {"<23728624<0480001735>800009826421:", false, kExample}, // position 19
        {"<23728625<0480001735>900009826421:", false, kExample}, // position 8
        // Not 30 digits: invalid, and no part can be taken.
        {"CMC7 <23728624<0480001735>900009826421:", false, {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid}},
        {"<23728624<0480001735>90000982642:", false, {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid}},
        {"<23728624<0480001735>9000098264210:", false, {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid}},
        {"", false, {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid}},
        {"BANDA", false, {kInvalid, kInvalid, kInvalid, kInvalid, kInvalid}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::ValidaCMC7(c.band), c.valid) << c.band;
        ExpectParts(c.band, c.parts);
    }
}

TEST(ValidaCMC7, OnlyTheFirst255CharactersCount)
{
    const std::string band = "<23728624<0480001735>900009826421:";
    // The band has 34 characters, so 221 spaces put its last digit at character 254 and the colon
    // at 255. One more space would cost only the colon; two push the last digit to 256 and leave
    // 29 digits.
    const std::string fits = std::string(255 - band.size(), ' ') + band;
    EXPECT_TRUE(TCMC7::ValidaCMC7(fits));
    EXPECT_EQ(TCMC7::ExtraiConta(fits), "0000982642");
    // Two characters more push the closing ":" and the last digit past 255.
    const std::string pushed = "  " + fits;
    EXPECT_FALSE(TCMC7::ValidaCMC7(pushed));
    EXPECT_EQ(TCMC7::ExtraiConta(pushed), kInvalid);
}

TEST(ValidaCMC7, FailureTextIsTheWindows1252Text)
{
    // The length tells the encodings apart: the accented letter is one byte here, and in UTF-8 it
    // would be two, making 16.
    EXPECT_EQ(kInvalid.size(), 15U);
    EXPECT_EQ(static_cast<unsigned char>(kInvalid[8]), 225U); // "á"
    EXPECT_EQ(kInvalid, "CMC7 Inv\xE1lido !");
}

TEST(SoNumeros, KeepsDigitCharactersOnly)
{
    // The case with a NUL needs its explicit length of 6, or the string would end at the NUL. Its
    // literal is split so that \0 and the 2 are not read as one octal escape.
    const std::pair<std::string, std::string> cases[] = {
        {"a1b2c3", "123"},
        {"", ""},
        {"no digits here", ""},
        {"\xB2\xB3\xB9", ""}, // superscript digits are not digits
        {"<23728624<0480001735>900009826421:", "237286240480001735900009826421"},
        {std::string("1\0" "2\r\n3", 6), "123"},
    };
    for (const auto& [text, digits] : cases) {
        EXPECT_EQ(TCMC7::SoNumeros(text), digits) << text;
    }
    EXPECT_EQ(TCMC7::SoNumeros(std::string(300, '7')).size(), 255U);
}

} // namespace

namespace {

// Digits are gathered eight bytes at a time where they run unbroken; any
// mix of runs and other bytes must give what a byte-by-byte scan gives.
TEST(SoNumeros, AgreesWithAByteByByteScanOnRandomTexts)
{
    std::mt19937 rng(1);
    // Lengths run up to 300 so that some texts pass the limit of 255. A kind of 0, one in four,
    // gives an arbitrary byte, and the rest give digits, which makes runs of varied length with
    // breaks between them.
    std::uniform_int_distribution<int> length(0, 300), byte(0, 255), kind(0, 3);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int n = length(rng);
        for (int i = 0; i < n; ++i) {
            text += kind(rng) == 0 ? static_cast<char>(byte(rng)) : static_cast<char>('0' + byte(rng) % 10);
        }
        std::string expected;
        for (const char c : text.substr(0, 255)) {
            if (c >= '0' && c <= '9') {
                expected += c;
            }
        }
        ASSERT_EQ(TCMC7::SoNumeros(text), expected) << text;
        // The digits alone are at most 255 characters, so the second reading cuts nothing off and
        // both calls judge the same digits.
        ASSERT_EQ(TCMC7::ValidaCMC7(text), TCMC7::ValidaCMC7(expected));
    }
}

} // namespace

// Random top lines: every band generated from digit fields validates, splits
// back into its fields, and is caught when any one of its digits changes.
#include "CMC7.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

// Digits are drawn one by one, so leading zeros occur; width 0 gives an empty string, which the
// prefix relies on.
std::string RandomDigits(std::mt19937& rng, std::size_t width)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::string s;
    for (std::size_t i = 0; i < width; ++i) {
        s += static_cast<char>('0' + digit(rng));
    }
    return s;
}

TEST(RoundTrip, GeneratedBandsValidateAndSplitBack)
{
    // The fixed seed repeats the same bands on each run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<std::size_t> prefixLength(0, 4);
    for (int i = 0; i < 500; ++i) {
        const std::string banco = RandomDigits(rng, 3);
        const std::string agencia = RandomDigits(rng, 4);
        const std::string compe = RandomDigits(rng, 3);
        const std::string cheque = RandomDigits(rng, 6);
        const std::string conta = RandomDigits(rng, 10);
        const std::string tipo = RandomDigits(rng, 1);
        const std::string prefixo = RandomDigits(rng, prefixLength(rng));
        // The prefix replaces the leading account digits and the width stays 10: prefix 466 over
        // 1230098264 gives 4660098264.
        const std::string merged = prefixo + conta.substr(prefixo.size());

        const std::string band =
            TCMC7::GeraCMC7(banco, agencia, compe, cheque, conta, tipo, prefixo);
        SCOPED_TRACE(band);
        // 30 digits plus four separators. These checks are ASSERTs because the field comparisons
        // below mean nothing on a malformed band.
        ASSERT_EQ(band.size(), 34U);
        ASSERT_TRUE(TCMC7::ValidaCMC7(band));
        EXPECT_EQ(TCMC7::ExtraiBanco(band), banco);
        EXPECT_EQ(TCMC7::ExtraiAgencia(band), agencia);
        EXPECT_EQ(TCMC7::ExtraiCompe(band), compe);
        EXPECT_EQ(TCMC7::ExtraiCheque(band), cheque);
        EXPECT_EQ(TCMC7::ExtraiConta(band), merged);
        const TCMC7::Leitura reading = TCMC7::LeBanda(band);
        ASSERT_TRUE(reading.Valida);
        EXPECT_EQ(reading.Banco(), banco);
        EXPECT_EQ(reading.Agencia(), agencia);
        EXPECT_EQ(reading.Compe(), compe);
        EXPECT_EQ(reading.Cheque(), cheque);
        EXPECT_EQ(reading.Conta(), merged);

        // Any single changed digit, check digits included, is caught, and
        // the reading names the one check digit whose span holds it.
        int position = 0; // band digit position, from 1
        for (std::size_t pos = 0; pos < band.size(); ++pos) {
            // Separators are skipped without advancing the digit position.
            if (band[pos] < '0' || band[pos] > '9') {
                continue;
            }
            ++position;
            // Digits 1 to 7 are covered by the check digit at 19, digits 9 to 18 by the one at 8,
            // and digits 20 to 29 by the one at 30. Each check digit belongs to its own span, so
            // changing digit 8 names 8.
            const int named = position <= 7 || position == 19 ? 19 : position <= 18 ? 8 : 30;
            for (char d = '0'; d <= '9'; ++d) {
                if (d == band[pos]) {
                    continue;
                }
                std::string changed = band;
                changed[pos] = d;
                // No single change can slip through: at weight 2 the digits 0 to 9 fold to 0, 2,
                // 4, 6, 8, 1, 3, 5, 7, 9, all different, so the sum always moves to another
                // remainder.
                EXPECT_FALSE(TCMC7::ValidaCMC7(changed)) << changed;
                const TCMC7::Leitura r = TCMC7::LeBanda(changed);
                int wrong = 0;
                for (const TCMC7::Verificador& v : r.Verificadores) {
                    if (!v.Certo()) {
                        ++wrong;
                        EXPECT_EQ(v.Posicao, named) << changed;
                    }
                }
                // The spans do not overlap, so the other two check digits must still be right.
                EXPECT_EQ(wrong, 1) << changed;
            }
        }
    }
}

} // namespace

/*
 * Checks that assigning a band fills the flag and the five parts together, while the single
 * setters change one property and leave the rest alone. It then stores the properties by name and
 * replays them into a fresh instance, which works because the band comes first and the later
 * entries overwrite what it derived. Most cases start from one valid band and compare the parts
 * through a shared helper.
 */
#include "CMC7.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kInvalid(TCMC7::InvalidPart);
// Thirty digits between four separators: bank 237, branch 2862, check digit 4, then clearing code
// 048, cheque 000173, type 5, then check digit 9, account 0000982642 and check digit 1.
const std::string kBand = "<23728624<0480001735>900009826421:";

void ExpectParts(const TCMC7& c, const std::string& compe, const std::string& banco,
                 const std::string& agencia, const std::string& conta, const std::string& cheque)
{
    EXPECT_EQ(c.Compe(), compe);
    EXPECT_EQ(c.Banco(), banco);
    EXPECT_EQ(c.Agencia(), agencia);
    EXPECT_EQ(c.Conta(), conta);
    EXPECT_EQ(c.Cheque(), cheque);
}

TEST(Properties, NewInstanceIsEmptyAndNotValid)
{
    // A new instance holds empty parts, unlike one given an empty band, whose parts become the
    // invalid marker.
    const TCMC7 c;
    EXPECT_EQ(c.CMC7(), "");
    EXPECT_FALSE(c.Valido());
    ExpectParts(c, "", "", "", "", "");
}

TEST(Properties, AssigningABandValidatesAndSplitsIt)
{
    TCMC7 c;
    c.AtribuiCMC7(kBand);
    EXPECT_EQ(c.CMC7(), kBand); // kept with its separators
    EXPECT_TRUE(c.Valido());
    ExpectParts(c, "048", "237", "2862", "0000982642", "000173");

    // No part of the earlier band survives the next one.
    c.AtribuiCMC7("");
    EXPECT_EQ(c.CMC7(), "");
    EXPECT_FALSE(c.Valido());
    ExpectParts(c, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid);

    // 30 digits with a wrong check digit: stored, not valid, no parts.
    c.AtribuiCMC7("<23728624<0480001735>900009826422:");
    EXPECT_EQ(c.CMC7(), "<23728624<0480001735>900009826422:");
    EXPECT_FALSE(c.Valido());
    ExpectParts(c, kInvalid, kInvalid, kInvalid, kInvalid, kInvalid);
}

TEST(Properties, PartSettersStoreTheValueAndNothingElse)
{
    TCMC7 c;
    c.AtribuiCMC7(kBand);
    // This leaves the bank part at odds with the band, which still reads 237: a setter never
    // writes back into the band text.
    c.SetBanco("341");
    c.SetValido(false);
    EXPECT_EQ(c.CMC7(), kBand);
    EXPECT_FALSE(c.Valido());
    ExpectParts(c, "048", "341", "2862", "0000982642", "000173");
    c.SetCompe(std::string(300, '1'));
    EXPECT_EQ(c.Compe().size(), 255U); // a short text
}

TEST(Properties, StoredByNameInPublishedOrder)
{
    TCMC7 c;
    c.AtribuiCMC7(kBand);
    const auto stored = c.StoreProperties();
    const std::vector<TCMC7::StoredProperty> expected = {
        {"CMC7", kBand},
        {"Compe", std::string("048")},
        {"Banco", std::string("237")},
        {"Agencia", std::string("2862")},
        {"Conta", std::string("0000982642")},
        {"Cheque", std::string("000173")},
        {"Valido", true},
    };
    EXPECT_EQ(stored, expected);

    // Restoring what was stored gives the same instance back.
    TCMC7 copy;
    // The first entry already fills every property from the band; the later ones write the same
    // values again.
    for (const auto& p : stored) {
        EXPECT_TRUE(copy.RestoreProperty(p.name, p.value)) << p.name;
    }
    EXPECT_EQ(copy.StoreProperties(), expected);
}

TEST(Properties, RestoringCMC7GoesThroughAtribuiCMC7)
{
    TCMC7 c;
    // Separators do not count as digits, so the account is read across the asterisk: 466 and
    // 0098264 join, and the final 2 is its check digit.
    EXPECT_TRUE(c.RestoreProperty("CMC7", std::string("<23728624>0480001735>9*466*00982642:")));
    EXPECT_TRUE(c.Valido());
    EXPECT_EQ(c.Conta(), "4660098264");

    EXPECT_TRUE(c.RestoreProperty("Valido", false)); // stores, validates nothing
    EXPECT_FALSE(c.Valido());
    EXPECT_EQ(c.Conta(), "4660098264");
}

TEST(Properties, UnknownNamesAndWrongTypesChangeNothing)
{
    TCMC7 c;
    c.AtribuiCMC7(kBand);
    const auto before = c.StoreProperties();
    // The accented spelling is a different name, as is the lower-case one below.
    EXPECT_FALSE(c.RestoreProperty("Agência", std::string("1")));
    EXPECT_FALSE(c.RestoreProperty("valido", true));
    // Text is not converted to a flag, nor a flag to text.
    EXPECT_FALSE(c.RestoreProperty("Valido", std::string("False")));
    EXPECT_FALSE(c.RestoreProperty("Banco", true));
    EXPECT_EQ(c.StoreProperties(), before);
}

} // namespace

/*
 * Runs GeraCMC7 on tables of field sets and compares each result with a literal band or with the
 * refusal text. A case starts from the fields of one example cheque, With changes the few it is
 * about, and Generate passes them on. Two more tests pin the printed layout: FormatoImpresso must
 * accept what generation writes, and PosicoesImpressas adds blanks only to text in that layout.
 */
#include "CMC7.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The defaults make a valid band, so a case states only what it changes. Cases that assign a whole
// braced list fill the members by position: reordering the strings here would still compile and
// silently swap fields.
struct Fields {
    std::string banco = "237";
    std::string agencia = "2862";
    std::string compe = "048";
    std::string cheque = "000173";
    std::string conta = "0000982642";
    std::string tipo = "5";
    std::string prefixo;
};

std::string Generate(const Fields& f)
{
    return TCMC7::GeraCMC7(f.banco, f.agencia, f.compe, f.cheque, f.conta, f.tipo, f.prefixo);
}

struct GenerationCase {
    const char* what;
    Fields fields;
    std::string expected;
};

// A lambda converts to this plain function pointer only when it captures nothing. Each call starts
// from fresh defaults, so no case sees another's changes.
Fields With(void (*change)(Fields&))
{
    Fields f;
    change(f);
    return f;
}

const std::string kFail(TCMC7::InvalidParameters);

TEST(GeraCMC7, BandsFromTopLineFields)
{
    // With prefix 466 the account becomes 466 plus its characters 4 to 10, 0982642. The
    // 11-character account gives the same band, because its last character lies past those places.
    const GenerationCase cases[] = {
        {"example cheque", {}, "<23728624<0480001735>900009826421:"},
        {"prefix 466", With([](Fields& f) { f.prefixo = "466"; }),
         "<23728624<0480001735>946609826428:"},
        {"prefix 1234", With([](Fields& f) { f.prefixo = "1234"; }),
         "<23728624<0480001735>912349826425:"},
        {"prefix of 10 replaces the account",
         With([](Fields& f) { f.prefixo = "1234567890"; }),
         "<23728624<0480001735>912345678903:"},
        {"prefix of 10 with an empty account",
         With([](Fields& f) { f.prefixo = "1234567890"; f.conta.clear(); }),
         "<23728624<0480001735>912345678903:"},
        {"11-character account cut by the prefix",
         With([](Fields& f) { f.prefixo = "466"; f.conta = "00009826421"; }),
         "<23728624<0480001735>946609826428:"},
        {"all fields at the window's initial zeros",
         With([](Fields& f) {
             // The type stays 5, so position 8 is not 0: 5 doubled is 10, folded to 1, and 10 - 1
             // gives the check digit 9.
             f = {"000", "0000", "000", "000000", "0000000000", "5", ""};
         }),
         "<00000009<0000000005>000000000000:"},
        {"account 0000098264",
         With([](Fields& f) { f.conta = "0000098264"; }),
         "<23728624<0480001735>900000982645:"},
        {"account 0000098264 with prefix 466",
         With([](Fields& f) { f.conta = "0000098264"; f.prefixo = "466"; }),
         "<23728624<0480001735>946600982642:"},
    };
    for (const auto& c : cases) {
        const std::string band = Generate(c.fields);
        EXPECT_EQ(band, c.expected) << c.what;
        // Reading the band back checks its three check digits independently of the literal above.
        EXPECT_TRUE(TCMC7::ValidaCMC7(band)) << c.what;
    }
}

TEST(GeraCMC7, FieldsThatDoNotFillABandAreRefused)
{
    // Bank 2372 and branch 862 join to 2372862, the same seven digits as the example's 237 and
    // 2862, so only a width check on each field can refuse them. Account 982642 under prefix 466
    // keeps just its last three characters and comes to 466642, four short of 10.
    const GenerationCase cases[] = {
        {"11-character account, no prefix", With([](Fields& f) { f.conta = "00009826421"; }), kFail},
        {"account too short for its prefix",
         With([](Fields& f) { f.prefixo = "466"; f.conta = "982642"; }), kFail},
        {"prefix of 11", With([](Fields& f) { f.prefixo = "12345678901"; }), kFail},
        {"all fields empty", With([](Fields& f) { f = {"", "", "", "", "", "", ""}; }), kFail},
        {"empty type", With([](Fields& f) { f.tipo.clear(); }), kFail},
        // Fields that are not digits of their exact widths never make a band,
        // even when the total length would come to 30.
        {"bank 2372 with branch 862",
         With([](Fields& f) { f.banco = "2372"; f.agencia = "862"; }), kFail},
        {"branch 28629 with clearing code 48",
         With([](Fields& f) { f.agencia = "28629"; f.compe = "48"; }), kFail},
        {"type X", With([](Fields& f) { f.tipo = "X"; }), kFail},
        {"type of one space", With([](Fields& f) { f.tipo = " "; }), kFail},
        {"letter in the bank", With([](Fields& f) { f.banco = "23A"; }), kFail},
        {"space in the cheque number", With([](Fields& f) { f.cheque = "00017 "; }), kFail},
        {"letter in the prefix", With([](Fields& f) { f.prefixo = "4A6"; }), kFail},
        {"short clearing code", With([](Fields& f) { f.compe = "48"; }), kFail},
        {"superscript digit in the account",
         With([](Fields& f) { f.conta = "000098264\xB2"; }), kFail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Generate(c.fields), c.expected) << c.what;
    }
}

TEST(GeraCMC7, LeavesTheInstanceAlone)
{
    TCMC7 component;
    component.AtribuiCMC7("<23728624<0480001735>900009826421:");
    const auto before = component.StoreProperties();
    const Fields f;
    // Branch 0001 makes digits 1-7 2370001, whose weighed sum is 2 + 5 + 3 + 4 = 14, so position
    // 19 is 6 where the stored band has 9.
    EXPECT_EQ(component.GeraCMC7(f.banco, "0001", f.compe, f.cheque, f.conta, f.tipo, ""),
              "<23700014<0480001735>600009826421:");
    EXPECT_EQ(component.StoreProperties(), before);
}

TEST(FormatoImpresso, OnlyTheLayoutGenerationWrites)
{
    // The layout is 34 characters long. Dropping the closing colon or doubling it fails on length
    // alone, while the symbol placed one early keeps the length and fails on its position.
    const struct {
        std::string_view text;
        bool printed;
    } cases[] = {
        {"<23728624<0480001735>946609826428:", true},
        {"<23728625<0480001735>946609826428:", true},  // a wrong check digit is still the layout
        {"<23728624<0480001735:946609826428:", false}, // '>' read as ':'
        {"<23728624>0480001735>946609826428:", false},
        {":23728624<0480001735>946609826428<", false},
        {"<2372862<40480001735>946609826428:", false}, // a symbol one place early
        {"<23728624<0480001735>946609826428", false},
        {"<23728624<0480001735>946609826428::", false},
        {"237 2862 4 048 000173 5 9 0000982642 8", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::FormatoImpresso(c.text), c.printed) << c.text;
    }
    EXPECT_TRUE(TCMC7::FormatoImpresso(TCMC7::GeraCMC7("237", "2862", "048", "000173", "0000982642", "5", "466")));
}

TEST(PosicoesImpressas, BlankPositionsOnlyInThePrintedLayout)
{
    // The first '<' gets no blank, only the second '<' and the '>', so a printed band grows from
    // 34 to 36 characters.
    const struct {
        std::string_view text;
        std::string_view printed;
    } cases[] = {
        {"<10443928<0183012765>700600004022:", "<10443928< 0183012765> 700600004022:"},
        {"<23728624<0480001735:946609826428:", "<23728624<0480001735:946609826428:"}, // not the layout
        {"<12<3>4:", "<12<3>4:"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TCMC7::PosicoesImpressas(c.text), c.printed) << c.text;
    }
}

} // namespace

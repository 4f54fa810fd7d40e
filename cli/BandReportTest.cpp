#include "BandReport.h"
#include "CMC7.h"
#include "Csv.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

TEST(InvalidReason, SaysWhatIsWrong)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", "0 dígitos, esperados 30"},
        {"7", "1 dígito, esperados 30"},
        {"<23728624<0480001735>90000982642:", "29 dígitos, esperados 30"},
        {"CMC7 <23728624<0480001735>900009826421:", "31 dígitos, esperados 30"},
        {"<23728625<0480001735>900009826421:", "dígito verificador da posição 8 é 5, deveria ser 4"},
        {"<23728624<0480001735>800009826421:", "dígito verificador da posição 19 é 8, deveria ser 9"},
        {"<23728624<0480001735>900009826422:", "dígito verificador da posição 30 é 2, deveria ser 1"},
        {"<23728625<0480001735>900009826422:",
         "dígito verificador da posição 8 é 5, deveria ser 4; "
         "dígito verificador da posição 30 é 2, deveria ser 1"},
    };
    for (const auto& [line, reason] : cases) {
        EXPECT_EQ(cli::InvalidReason(line), reason) << line;
    }
}

// Random band texts: valid bands in several layouts, with one digit
// changed, with a digit dropped or added, with noise around them.
std::string RandomLine(std::mt19937& rng)
{
    std::uniform_int_distribution<int> digit(0, 9);
    std::uniform_int_distribution<int> choice(0, 9);
    auto digits = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) {
            s += static_cast<char>('0' + digit(rng));
        }
        return s;
    };
    std::string band = TCMC7::GeraCMC7(digits(3), digits(4), digits(3), digits(6), digits(10),
                                       digits(1), digits(choice(rng) % 5));
    switch (choice(rng)) {
    case 0: band = TCMC7::SoNumeros(band); break;
    case 1: band = "Banda: " + band; break;
    case 2: band[static_cast<std::size_t>(1 + choice(rng))] = static_cast<char>('0' + digit(rng)); break;
    case 3: band.erase(5, 1); break;
    case 4: band.insert(12, "9"); break;
    case 5: band = "\xB2 " + band + " \xFF\x01"; break;
    case 6: band = digits(choice(rng) * 4); break;
    default: break;
    }
    return band;
}

TEST(Judge, AgreesWithTheEngine)
{
    std::mt19937 rng(42);
    for (int i = 0; i < 3000; ++i) {
        const std::string line = RandomLine(rng);
        const cli::Verdict v = cli::Judge(line);
        ASSERT_EQ(v.valid, TCMC7::ValidaCMC7(line)) << line;
        EXPECT_EQ(v.reason.empty(), v.valid) << line;
        const bool thirty = TCMC7::SoNumeros(line).size() == 30;
        ASSERT_EQ(v.hasParts, thirty) << line;
        if (thirty) {
            EXPECT_EQ(v.compe, TCMC7::ExtraiCompe(line));
            EXPECT_EQ(v.banco, TCMC7::ExtraiBanco(line));
            EXPECT_EQ(v.agencia, TCMC7::ExtraiAgencia(line));
            EXPECT_EQ(v.cheque, TCMC7::ExtraiCheque(line));
            EXPECT_EQ(v.conta, TCMC7::ExtraiConta(line));
        } else {
            EXPECT_EQ(v.compe + v.banco + v.agencia + v.cheque + v.conta, "");
        }
    }
}

TEST(Formats, FieldsAreEscapedForEachFormat)
{
    const struct {
        std::string text, csv, json, tsv;
    } cases[] = {
        {"plain", "plain", "\"plain\"", "plain"},
        {"a,b", "\"a,b\"", "\"a,b\"", "a,b"},
        {"say \"x\"", "\"say \"\"x\"\"\"", "\"say \\\"x\\\"\"", "say \"x\""},
        {"a\tb\nc", "\"a\tb\nc\"", "\"a\\u0009b\\u000ac\"", "a?b?c"},
        {"dígito", "dígito", "\"dígito\"", "dígito"},
        {"bad \xE1 byte", "bad \xE1 byte", "\"bad \xEF\xBF\xBD byte\"", "bad \xE1 byte"},
        {"back\\slash", "back\\slash", "\"back\\\\slash\"", "back\\slash"},
    };
    for (const auto& c : cases) {
        std::string csv, json, tsv;
        cli::AppendCsvField(csv, c.text);
        cli::AppendJsonString(json, c.text);
        cli::AppendTsvField(tsv, c.text);
        EXPECT_EQ(csv, c.csv) << c.text;
        EXPECT_EQ(json, c.json) << c.text;
        EXPECT_EQ(tsv, c.tsv) << c.text;
    }
}

TEST(Csv, SplitsRecords)
{
    using Fields = std::vector<std::string>;
    const struct {
        std::string text;
        cli::CsvRecord state;
        Fields fields;
    } cases[] = {
        {"237,2862,048", cli::CsvRecord::Complete, {"237", "2862", "048"}},
        {"", cli::CsvRecord::Complete, {""}},
        {"a,,", cli::CsvRecord::Complete, {"a", "", ""}},
        {"\"0,1\",\"say \"\"x\"\"\"", cli::CsvRecord::Complete, {"0,1", "say \"x\""}},
        {"\"open,", cli::CsvRecord::OpenQuote, {"open,"}},
        {"\"two\nlines\",x", cli::CsvRecord::Complete, {"two\nlines", "x"}},
    };
    for (const auto& c : cases) {
        Fields fields;
        EXPECT_EQ(cli::SplitCsvRecord(c.text, fields), c.state) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

} // namespace

/*
 * Checks the report's rows and field texts against written-out expectations and against the
 * engine's own answers, calling the functions directly without starting a process. Random bands go
 * through TCMC7::LeBanda and AppendRow, and the columns that come back are compared with
 * ValidaCMC7, SoNumeros and the Extrai functions. The other tests feed tables of awkward inputs to
 * the reason text, the line counter, the escapers, the file column, the errno texts and the CSV
 * splitter. The tests share no state, and the random generator has a fixed seed.
 */
#include "BandReport.h"
#include "CMC7.h"
#include "Commands.h"
#include "Csv.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

TEST(InvalidReason, SaysWhatIsWrong)
{
    // Check digits stand at positions 8, 19 and 30, counted from 1 over the digits alone. Text
    // around the band counts too: in the fourth case the 7 of "CMC7" makes 31 digits, so no check
    // digit is judged.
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
    // Cases 7 to 9 leave the band as made. Case 2 overwrites one of the characters 1 to 10, and
    // character 9 is the second '<', so it can also yield 31 digits, or draw the digit already
    // there. Case 6 gives 0, 4, 8 and so on up to 36 digits, never 30.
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

TEST(Rows, AgreeWithTheEngineInEachFormat)
{
    std::mt19937 rng(42);
    for (int i = 0; i < 3000; ++i) {
        const std::string line = RandomLine(rng);
        const TCMC7::Leitura reading = TCMC7::LeBanda(line);
        std::string tsv, csv;
        cli::AppendRow(tsv, cli::Format::Tsv, "", 7, reading);
        cli::AppendRow(csv, cli::Format::Csv, "", 7, reading);
        ASSERT_EQ(tsv.back(), '\n');
        tsv.pop_back();
        std::vector<std::string> cols;
        for (std::size_t start = 0;;) {
            const std::size_t tab = tsv.find('\t', start);
            // At the last column tab is npos, and npos - start is a count past the end, which
            // substr cuts to the rest of the row. An empty last column is therefore kept, and a
            // row without 30 digits still gives eight columns.
            cols.push_back(tsv.substr(start, tab - start));
            if (tab == std::string::npos) {
                break;
            }
            start = tab + 1;
        }
        const bool valid = TCMC7::ValidaCMC7(line);
        const bool thirty = TCMC7::SoNumeros(line).size() == 30;
        // A band with a wrong check digit still has its parts; a line without 30 digits leaves the
        // five columns empty, whatever the Extrai functions answer for it.
        const auto part = [&](const std::string& p) { return thirty ? p : std::string(); };
        const std::vector<std::string> expected = {
            "7", valid ? "valida" : "invalida", valid ? "" : cli::InvalidReason(line),
            part(TCMC7::ExtraiCompe(line)), part(TCMC7::ExtraiBanco(line)), part(TCMC7::ExtraiAgencia(line)),
            part(TCMC7::ExtraiCheque(line)), part(TCMC7::ExtraiConta(line))};
        ASSERT_EQ(cols, expected) << line;
        // The CSV row reads back as the same fields.
        ASSERT_EQ(csv.substr(csv.size() - 2), "\r\n");
        std::vector<std::string> fields;
        EXPECT_EQ(cli::SplitCsvRecord(std::string_view(csv).substr(0, csv.size() - 2), fields), cli::CsvRecord::Complete);
        EXPECT_EQ(fields, expected) << line;
    }
}

TEST(LineNumber, CountsUpAcrossEveryCarry)
{
    // The starts lie just below places where the layout changes: 7 and 95 gain a digit, 99999990
    // wraps the low eight digits and opens the high part, 999999999990 also lengthens the high
    // part from 9999 to 10000. The last one reaches 18446744073709551615 after its fifteen steps,
    // the largest 64-bit value, so the count does not overflow.
    for (const std::uint64_t start : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{95}, std::uint64_t{9990},
                                      std::uint64_t{99999990}, std::uint64_t{199999995}, std::uint64_t{999999999990},
                                      std::uint64_t{18446744073709551600U}}) {
        cli::LineNumber n(start);
        for (std::uint64_t k = 0; k < 15; ++k) {
            ASSERT_EQ(n.Text(), std::to_string(start + k)) << start << " + " << k;
            n.Next();
        }
    }
}

TEST(Formats, FieldsAreEscapedForEachFormat)
{
    // CSV quotes a field for its comma, quote or line break and doubles the quotes inside. The
    // byte \xE1 passes unchanged through the CSV and TSV escapers: showing such bytes as \xHH is
    // left to VisibleUtf8.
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

TEST(Formats, JsonTurnsEveryIllFormedUtf8SequenceIntoOneReplacement)
{
    const std::string r = "\xEF\xBF\xBD"; // U+FFFD
    // An empty second member means that the text must come out as it went in, with only the quotes
    // added.
    const std::pair<std::string, std::string> cases[] = {
        {"\xC2\x80 \xDF\xBF \xE0\xA0\x80 \xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBF", ""}, // well-formed
        {"\xF0\x90\x80\x80 \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", ""},
        {"\xF5\xB5\xBB", r + r + r},                   // F5 is never a lead byte
        {"\xFF\xFE\xF8", r + r + r},
        {"\x80", r},                                    // lone continuation
        {"\xC0\xAF", r + r},                            // overlong forms
        {"\xC1\xBF", r + r},
        {"\xE0\x80\xAF", r + r + r},
        {"\xF0\x8F\xBF\xBF", r + r + r + r},
        {"\xED\xA0\x80", r + r + r},                   // surrogates
        {"\xED\xBF\xBF", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},            // above U+10FFFF
        {"\xE2\x82", r},                               // cut short: one replacement
        {"\xE2\x82x", r + "x"},
        {"\xF0\x9F\x98", r},
        {"\xF0\x9F\x98\xE2\x82\xAC", r + "\xE2\x82\xAC"},
        {"\xC2\xC2\x80", r + "\xC2\x80"},
    };
    for (const auto& [text, expected] : cases) {
        std::string json;
        cli::AppendJsonString(json, text);
        EXPECT_EQ(json, "\"" + (expected.empty() ? text : expected) + "\"") << text;
    }
}

// File names in rows: UTF-8 as it is, every byte of an ill-formed
// sequence shown as \xHH in TSV and CSV (U+FFFD in JSON).
TEST(Formats, FileNamesAreUtf8WithTheOtherBytesShown)
{
    // The cut-short E2 82 is two bytes but one maximal part, so TSV and CSV show two \xHH where
    // JSON has a single U+FFFD.
    const struct {
        std::string name, tsv, csv, json;
    } cases[] = {
        {"capturas-março.txt", "capturas-março.txt\t", "capturas-março.txt,", "\"arquivo\":\"capturas-março.txt\","},
        {"lote\xE9.txt", "lote\\xE9.txt\t", "lote\\xE9.txt,", "\"arquivo\":\"lote\xEF\xBF\xBD.txt\","},
        {"a\xE2\x82,b\xFF", "a\\xE2\\x82,b\\xFF\t", "\"a\\xE2\\x82,b\\xFF\",",
         "\"arquivo\":\"a\xEF\xBF\xBD,b\xEF\xBF\xBD\","},
        {"\xED\xA0\x80", "\\xED\\xA0\\x80\t", "\\xED\\xA0\\x80,", "\"arquivo\":\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\","},
        {"tab\there\n", "tab?here?\t", "\"tab\there\n\",", "\"arquivo\":\"tab\\u0009here\\u000a\","},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cli::FileColumn(cli::Format::Tsv, c.name), c.tsv);
        EXPECT_EQ(cli::FileColumn(cli::Format::Csv, c.name), c.csv);
        EXPECT_EQ(cli::FileColumn(cli::Format::Json, c.name), c.json);
    }
}

TEST(SystemErrors, EveryErrnoHasAPortugueseText)
{
    // Numbers 1 to 133 span the usual Linux errno values. In the C locale strerror answers in
    // English, so an equal text would mean that the system's own had been passed through.
    for (int e = 1; e < 134; ++e) {
        const std::string text = cli::ErrnoText(e);
        EXPECT_NE(text, std::strerror(e)) << e;
        EXPECT_FALSE(text.empty()) << e;
    }
    EXPECT_EQ(cli::ErrnoText(ENOSPC), "não há espaço no dispositivo");
    EXPECT_EQ(cli::ErrnoText(ENAMETOOLONG), "nome de arquivo longo demais");
    EXPECT_EQ(cli::ErrnoText(9999), "erro do sistema 9999");
}

TEST(Csv, SplitsRecords)
{
    using Fields = std::vector<std::string>;
    // On a failure the fields read so far stay: OpenQuote keeps the unfinished "open,", and
    // TextAfterQuote stops after 23, before x. A quote that does not begin a field is plain text,
    // as in 62", and an empty record is one empty field, not none.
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
        {"\"23\"7,x", cli::CsvRecord::TextAfterQuote, {"23"}},
        {"62\",1", cli::CsvRecord::Complete, {"62\"", "1"}},
        {"\"\",\"\"\"\"", cli::CsvRecord::Complete, {"", "\""}},
        {"\"two\nlines\",x", cli::CsvRecord::Complete, {"two\nlines", "x"}},
    };
    for (const auto& c : cases) {
        Fields fields;
        EXPECT_EQ(cli::SplitCsvRecord(c.text, fields), c.state) << c.text;
        EXPECT_EQ(fields, c.fields) << c.text;
    }
}

} // namespace

// The one-pass reading: what it says of a band text, that it agrees with
// the published operations, and that every way of reading gives the
// portable way's answers, line by line and over buffers of lines.
#include "BandScan.h"
#include "CMC7.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Leitura = TCMC7::Leitura;

constexpr const char* kBand = "<23728624<0480001735>900009826421:";

// A wrong check digit as "position: found, should be".
struct Wrong {
    int at;
    char found, expected;
};

struct ReadingCase {
    std::string text;
    std::size_t digits;
    bool valid;
    std::vector<Wrong> wrong; // the check digits that are not right
};

TEST(LeBanda, SaysEverythingABandTextHolds)
{
    const std::string longest = std::string(255 - 34, ' ') + kBand;
    const ReadingCase cases[] = {
        {kBand, 30, true, {}},
        {"237 2862 4 048 000173 5 9 0000982642 1", 30, true, {}},
        {"Banda: <23728624<0480001735>900009826421:", 30, true, {}},
        {"\xB9\xB2\xB3<23728624<0480001735>9000098\xB2" "26421:\xFF\x80", 30, true, {}},
        {std::string("2372862404800017359\0" "00009826421", 31), 30, true, {}},
        {"<23728624<0480001735>90000982642:", 29, false, {}},
        {"<23728624<0480001735>9000098264210:", 31, false, {}},
        {"", 0, false, {}},
        {"7", 1, false, {}},
        {longest, 30, true, {}},
        {"  " + longest, 29, false, {}}, // the last digit is past byte 255
        {std::string(300, '5'), 255, false, {}},
        // Each check digit wrong alone, then all three.
        {"<23728625<0480001735>900009826421:", 30, false, {{8, '5', '4'}}},
        {"<23728624<0480001735>800009826421:", 30, false, {{19, '8', '9'}}},
        {"<23728624<0480001735>900009826422:", 30, false, {{30, '2', '1'}}},
        {"<23728625<0480001735>800009826422:", 30, false, {{8, '5', '4'}, {19, '8', '9'}, {30, '2', '1'}}},
        // A changed bank digit is caught by the check digit of 1-7.
        {"<33728624<0480001735>900009826421:", 30, false, {{19, '9', '7'}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const Leitura r = TCMC7::LeBanda(c.text);
        EXPECT_EQ(r.Digitos, c.digits);
        EXPECT_EQ(r.Valida, c.valid);
        EXPECT_EQ(r.TemBanda(), c.digits == 30);
        if (!r.TemBanda()) {
            EXPECT_EQ(r.Numeros(), "");
            EXPECT_EQ(r.Conta(), "");
            continue;
        }
        std::vector<Wrong> wrong;
        for (const TCMC7::Verificador& v : r.Verificadores) {
            EXPECT_EQ(v.Lido, r.Numeros()[v.Posicao - 1u]);
            if (!v.Certo()) {
                wrong.push_back({v.Posicao, v.Lido, v.Calculado});
            }
        }
        ASSERT_EQ(wrong.size(), c.wrong.size());
        for (std::size_t k = 0; k < wrong.size(); ++k) {
            EXPECT_EQ(wrong[k].at, c.wrong[k].at);
            EXPECT_EQ(wrong[k].found, c.wrong[k].found);
            EXPECT_EQ(wrong[k].expected, c.wrong[k].expected);
        }
    }
}

TEST(LeBanda, PartsAndPositionsOfTheExampleBand)
{
    const Leitura r = TCMC7::LeBanda(kBand);
    EXPECT_EQ(r.Numeros(), "237286240480001735900009826421");
    EXPECT_EQ(r.Banco(), "237");
    EXPECT_EQ(r.Agencia(), "2862");
    EXPECT_EQ(r.Compe(), "048");
    EXPECT_EQ(r.Cheque(), "000173");
    EXPECT_EQ(r.Conta(), "0000982642");
    EXPECT_EQ(r.Verificadores[0], (TCMC7::Verificador{8, '4', '4'}));
    EXPECT_EQ(r.Verificadores[1], (TCMC7::Verificador{19, '9', '9'}));
    EXPECT_EQ(r.Verificadores[2], (TCMC7::Verificador{30, '1', '1'}));
    // A copy's parts are views into the copy.
    Leitura copy = r;
    copy.Banda[0] = '9';
    EXPECT_EQ(copy.Banco(), "937");
    EXPECT_EQ(r.Banco(), "237");
}

// Random texts built to hit the cases that matter: near 30 digits, digit
// runs across 16-byte blocks, bytes >= 128, lengths around 255.
std::string RandomText(std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(0, 300), byte(0, 255), kind(0, 4), near(0, 2);
    std::string text;
    if (near(rng) == 0) {
        // A generated band, perhaps with one digit changed, among noise.
        std::string band = kBand;
        std::uniform_int_distribution<std::size_t> pos(0, band.size() - 1);
        band[pos(rng)] = static_cast<char>('0' + byte(rng) % 10);
        const int before = length(rng) % 40;
        for (int i = 0; i < before; ++i) {
            text += static_cast<char>(byte(rng) % 2 ? ' ' : byte(rng));
        }
        text += band;
        return text;
    }
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        text += kind(rng) == 0 ? static_cast<char>(byte(rng)) : static_cast<char>('0' + byte(rng) % 10);
    }
    if (n > 40 && kind(rng) < 2) {
        text.resize(static_cast<std::size_t>(n % 45)); // often 29 to 31 digits
    }
    return text;
}

TEST(LeBanda, AgreesWithThePublishedOperations)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20000; ++round) {
        const std::string text = RandomText(rng);
        SCOPED_TRACE(text);
        const Leitura r = TCMC7::LeBanda(text);
        ASSERT_EQ(r.Digitos, TCMC7::SoNumeros(text).size());
        ASSERT_EQ(r.Valida, TCMC7::ValidaCMC7(text));
        const std::string invalid(TCMC7::InvalidPart);
        const auto part = [&](std::string_view p) { return r.TemBanda() ? std::string(p) : invalid; };
        ASSERT_EQ(part(r.Banco()), TCMC7::ExtraiBanco(text));
        ASSERT_EQ(part(r.Agencia()), TCMC7::ExtraiAgencia(text));
        ASSERT_EQ(part(r.Compe()), TCMC7::ExtraiCompe(text));
        ASSERT_EQ(part(r.Cheque()), TCMC7::ExtraiCheque(text));
        ASSERT_EQ(part(r.Conta()), TCMC7::ExtraiConta(text));
        if (r.TemBanda()) {
            const std::string d(r.Numeros());
            ASSERT_EQ(r.Verificadores[0].Calculado, TCMC7::Modulo10(d.substr(8, 10)));
            ASSERT_EQ(r.Verificadores[1].Calculado, TCMC7::Modulo10(d.substr(0, 7)));
            ASSERT_EQ(r.Verificadores[2].Calculado, TCMC7::Modulo10(d.substr(19, 10)));
        }
    }
}

// The ways this processor runs, after the portable one; each that it
// cannot run is reported as skipped.
std::vector<const cmc7_detail::ReadingWay*> WaysToCheck()
{
    const auto ways = cmc7_detail::ReadingWays();
    std::vector<const cmc7_detail::ReadingWay*> run;
    for (const cmc7_detail::ReadingWay& way : ways.subspan(1)) {
        if (way.available) {
            run.push_back(&way);
        } else {
            std::cout << "[ skipped  ] " << way.name << ": not on this processor\n";
        }
    }
    return run;
}

// Texts of every length from 0 to 300, with the digits placed so that they
// fall differently across blocks, words and the short-text cut.
std::vector<std::string> PlacedTexts()
{
    std::vector<std::string> texts;
    for (std::size_t n = 0; n <= 300; ++n) {
        for (std::size_t gap = 0; gap < 8; ++gap) {
            std::string text(n, gap % 2 ? ' ' : '\xB9');
            for (std::size_t i = gap, d = 0; i < n; i += 1 + (d % 3 == 0 ? gap % 3 : 0), ++d) {
                text[i] = static_cast<char>('0' + d % 10);
            }
            texts.push_back(text);
        }
    }
    return texts;
}

// A row's digits as a way gives them (ReadingWay::digits) say what the
// portable reading says: the count, the verdict and, of a band, its 30
// digits; read from a text at the end of its memory and from one followed
// by more bytes.
void ExpectDigitsOfTheReading(const cmc7_detail::ReadingWay& way, const std::string& text, const Leitura& want)
{
    const std::unique_ptr<char[]> exact(new char[text.size() + 1]);
    std::copy(text.begin(), text.end(), exact.get());
    std::string longer = text + std::string(64, '7');
    for (const auto& [at, room] : {std::pair<const char*, std::size_t>{exact.get(), text.size()},
                                   std::pair<const char*, std::size_t>{longer.data(), longer.size()}}) {
        std::array<char, 32> band{};
        const unsigned got = way.digits(at, text.size(), room, band.data());
        ASSERT_EQ(got & 0xFFu, want.Digitos) << text;
        ASSERT_EQ((got >> 8) != 0, want.Valida) << text;
        if (want.TemBanda()) {
            ASSERT_EQ(std::string_view(band.data(), 30), want.Numeros()) << text;
        }
    }
}

TEST(LeBanda, EveryWayGivesThePortableReading)
{
    const cmc7_detail::ReadingWay& portable = cmc7_detail::ReadingWays()[0];
    ASSERT_STREQ(portable.name, "portable");
    const std::vector<std::string> placed = PlacedTexts();
    for (const cmc7_detail::ReadingWay* way : WaysToCheck()) {
        SCOPED_TRACE(way->name);
        std::mt19937 rng(11);
        for (int round = 0; round < 50000; ++round) {
            const std::string text = RandomText(rng);
            const Leitura want = portable.read(text);
            ASSERT_EQ(way->read(text), want) << text;
            ASSERT_EQ(way->valid(text), want.Valida) << text;
            ExpectDigitsOfTheReading(*way, text, want);
        }
        for (const std::string& text : placed) {
            const Leitura want = portable.read(text);
            ASSERT_EQ(way->read(text), want) << text;
            ASSERT_EQ(way->valid(text), want.Valida) << text;
            ExpectDigitsOfTheReading(*way, text, want);
        }
    }
    for (const std::string& text : placed) {
        ASSERT_EQ(portable.valid(text), portable.read(text).Valida) << text;
    }
}

#if defined(__x86_64__) || defined(__i386__)
// A way this processor could run but that is never chosen would leave its
// tests skipped and the engine slower without a word.
TEST(LeBanda, EveryWayTheProcessorHasIsAvailableAndTheLastIsChosen)
{
    __builtin_cpu_init();
    const std::map<std::string, bool> has = {
        {"portable", true},
        {"ssse3", __builtin_cpu_supports("ssse3") != 0},
        {"avx2", __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2")},
        {"avx512vbmi2", __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi")
                            && __builtin_cpu_supports("avx512vbmi2")},
    };
    const cmc7_detail::ReadingWay* last = nullptr;
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        ASSERT_TRUE(has.contains(way.name)) << way.name;
        EXPECT_EQ(way.available, has.at(way.name)) << way.name;
        if (way.available) {
            last = &way;
        }
    }
    EXPECT_EQ(&cmc7_detail::BestReadingWay(), last);
}
#endif

// The lines of a buffer as the batch rules split them, in plain code: CR,
// LF and CR LF end a line, a last line without an end counts.
std::vector<std::string> SplitLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(line);
            line.clear();
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
        }
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// Random lines joined by random line ends, long lines and bytes >= 128
// among them, so that lines end everywhere within and across 64-byte reads
// and near the buffer's end.
std::string RandomBuffer(std::mt19937& rng)
{
    std::uniform_int_distribution<int> lines(0, 60), end(0, 5);
    std::string buffer;
    const int n = lines(rng);
    for (int k = 0; k < n; ++k) {
        std::string line = RandomText(rng);
        std::replace_if(line.begin(), line.end(), [](char c) { return c == '\r' || c == '\n'; }, '\x8D');
        buffer += line;
        const int e = end(rng);
        buffer += e < 3 ? "\n" : e == 3 ? "\r" : e == 4 ? "\r\n" : "";
    }
    return buffer;
}

TEST(ValidaLinhas, EveryWayJudgesEveryLineAsThePortableReadingDoes)
{
    const auto ways = cmc7_detail::ReadingWays();
    std::vector<const cmc7_detail::ReadingWay*> all = {&ways[0]};
    for (const cmc7_detail::ReadingWay* way : WaysToCheck()) {
        all.push_back(way);
    }
    // Dense line ends too: up to every byte of 64 a line end.
    const std::string band = kBand;
    std::vector<std::string> buffers = {std::string(100, '\n') + band + std::string(70, '\r') + band,
                                        std::string(63, '\r') + "\n" + band + "\n" + std::string(90, '\n'),
                                        band + "\n7\r\n8\r9\n\n1\r\r2\n3\n4\r5\n6\n7\n8\r\n9\n0\n1\n2\n3\n"};
    std::string pairs;
    for (int k = 0; k < 80; ++k) {
        pairs += k % 3 == 0 ? "\r\n" : k % 3 == 1 ? "5\n" : "\r";
    }
    buffers.push_back(pairs + band);
    // Every length from 0 to 300 and placement of PlacedTexts, as the lines
    // of one buffer: the wide ways judge a text alone the SSSE3 way and use
    // their own only in a batch.
    std::string placed;
    for (const std::string& text : PlacedTexts()) {
        placed += text + "\n";
    }
    buffers.push_back(placed);
    // A batch is judged 4096 bytes at a time: a line that starts before
    // byte 4096 and ends after it, at every offset, after short lines with
    // digits of their own.  The line is a band (LF, CR or CR LF before and
    // after), a band less one digit, a band after 40 more digits (a line's
    // digits carried from one 4096 to the next are more than a band has),
    // or longer than 255 bytes with the band in its first 255 or past them;
    // one line also runs over 4096 bytes, with no line end in between.
    const struct {
        std::string line;
        const char* end;
    } across[] = {
        {band, "\n"},
        {band, "\r"},
        {band, "\r\n"},
        {band.substr(0, band.size() - 2) + ":", "\n"},
        {std::string(40, '3') + " " + band, "\n"},
        {band + std::string(240, ' ') + "1234", "\r\n"},
        {std::string(230, '-') + band, "\n"},
        {band + std::string(4200, '5'), "\n"},
    };
    for (const auto& [line, lineEnd] : across) {
        for (std::size_t offset = 1; offset < 80; ++offset) {
            std::string buffer;
            for (int k = 0; buffer.size() + 13 + offset < 4096; ++k) {
                buffer += k % 2 ? "<123456789>\r\n" : "0480001735>\n";
            }
            buffer += std::string(4096 - offset - buffer.size() - 1, ' ') + lineEnd;
            buffer += line + lineEnd + band + lineEnd + "77" + lineEnd;
            buffers.push_back(buffer);
        }
    }
    std::mt19937 rng(13);
    for (int round = 0; round < 3000; ++round) {
        buffers.push_back(RandomBuffer(rng));
    }
    for (const std::string& buffer : buffers) {
        std::vector<std::uint8_t> expected;
        for (const std::string& line : SplitLines(buffer)) {
            expected.push_back(static_cast<std::uint8_t>(ways[0].read(line).Valida));
        }
        const auto valid = static_cast<std::size_t>(std::count(expected.begin(), expected.end(), 1));
        // Copied to the heap at its exact size, so that a read past the
        // buffer's end is caught by the sanitizers and by memcheck.
        const std::unique_ptr<char[]> exact(new char[buffer.size()]);
        std::copy(buffer.begin(), buffer.end(), exact.get());
        const std::string_view text(exact.get(), buffer.size());
        for (const cmc7_detail::ReadingWay* way : all) {
            SCOPED_TRACE(way->name);
            std::vector<std::uint8_t> verdicts;
            bool cr = false;
            const TCMC7::Contagem withVerdicts = way->lines(text, cr, &verdicts);
            ASSERT_EQ(verdicts, expected) << buffer;
            ASSERT_EQ(withVerdicts, (TCMC7::Contagem{expected.size(), valid})) << buffer;
            bool cr2 = false;
            ASSERT_EQ(way->lines(text, cr2, nullptr), withVerdicts) << buffer;
            ASSERT_EQ(cr, !buffer.empty() && buffer.back() == '\r');
        }
    }
}

// A band laid out every way a batch line can hold it: shifted by 0 to 40
// bytes (so its digits fall in every place of the 8-, 16- and 32-byte
// pieces the wide ways pack them in, and its line ends before and after 48
// and 64 bytes), after a label, with a separator after any one of its
// digits, ended by LF, CR or CR LF; each valid as it is and invalid with
// any one digit changed, a digit dropped or one added.
TEST(ValidaLinhas, EveryWayJudgesABandWhereverItsDigitsFall)
{
    const std::string digits = TCMC7::SoNumeros(kBand);
    std::string buffer;
    std::vector<std::uint8_t> expected;
    const auto add = [&](const std::string& line, bool valid) {
        buffer += line;
        expected.push_back(static_cast<std::uint8_t>(valid));
    };
    const char* const ends[] = {"\n", "\r", "\r\n"};
    std::size_t variant = 0;
    for (const std::string front : {"", "Banda: ", "\xB9\xB2\xB3"}) {
        for (std::size_t shift = 0; shift <= 40; ++shift) {
            for (std::size_t gap = 0; gap <= digits.size(); ++gap) {
                const char* const end = ends[variant++ % 3];
                std::string band = digits;
                if (gap < digits.size()) {
                    band.insert(gap, gap % 2 ? " " : "<");
                }
                const std::string line = front + std::string(shift, shift % 3 ? ' ' : '-') + band;
                add(line + end, true);
                // A digit changed: each position in turn.
                std::string changed = line;
                const std::size_t at = line.size() - band.size() + (gap * 7 % band.size());
                if (changed[at] >= '0' && changed[at] <= '9') {
                    changed[at] = static_cast<char>('0' + (changed[at] - '0' + 3) % 10);
                    add(changed + end, false);
                }
                add(line.substr(0, line.size() - 1) + end, false); // 29 digits
                add(line + "5" + end, false);                        // 31 digits
            }
        }
    }
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        if (!way.available) {
            continue;
        }
        SCOPED_TRACE(way.name);
        std::vector<std::uint8_t> verdicts;
        bool cr = false;
        way.lines(buffer, cr, &verdicts);
        ASSERT_EQ(verdicts.size(), expected.size());
        for (std::size_t k = 0; k < expected.size(); ++k) {
            ASSERT_EQ(verdicts[k], expected[k]) << "line " << k + 1 << " of the buffer";
        }
    }
}

TEST(ValidaLinhas, OneVerdictPerLineAsABatchReadsThem)
{
    const std::string band = kBand;
    const std::string bad = "<23728625<0480001735>900009826421:";
    const struct {
        std::string text;
        std::vector<std::uint8_t> verdicts;
    } cases[] = {
        {"", {}},
        {"\n", {0}},
        {"\r", {0}},
        {"\r\n", {0}},
        {"\n\r", {0, 0}},
        {band, {1}},
        {band + "\n", {1}},
        {band + "\r", {1}},
        {band + "\r\n" + bad + "\r\n\r\n" + band, {1, 0, 0, 1}},
        {band + "\r" + band + "\n", {1, 1}}, // a CR alone ends a line too
        {band + "\r\r\n" + band, {1, 0, 1}},
        {band + "\n\r" + band, {1, 0, 1}}, // LF CR is two line ends
        {"\n\n" + band + "\n", {0, 0, 1}},
        {std::string(300, ' ') + band + "\n" + band, {0, 1}}, // only a line's first 255 bytes count
        {std::string(200, ' ') + band + "\r\n" + band, {1, 1}},
        {std::string("x\0" "y\n", 4) + band, {0, 1}},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> verdicts = {9}; // verdicts are appended
        const std::size_t valid = TCMC7::ValidaLinhas(c.text, verdicts);
        ASSERT_FALSE(verdicts.empty());
        EXPECT_EQ(verdicts.front(), 9);
        EXPECT_EQ(std::vector<std::uint8_t>(verdicts.begin() + 1, verdicts.end()), c.verdicts) << c.text;
        const auto expected = static_cast<std::size_t>(std::count(c.verdicts.begin(), c.verdicts.end(), 1));
        EXPECT_EQ(valid, expected) << c.text;
        EXPECT_EQ(TCMC7::ContaLinhas(c.text), (TCMC7::Contagem{c.verdicts.size(), expected})) << c.text;
    }
}

TEST(ValidaLinhas, BlocksCutAtLineEndsGiveTheWholeBuffersVerdicts)
{
    const std::string band = kBand;
    const struct {
        std::vector<std::string> blocks;
        std::vector<std::uint8_t> verdicts;
    } cases[] = {
        {{band + "\r", "\n" + band}, {1, 1}},          // a CR LF cut between its bytes
        {{band + "\r", "", "\n" + band}, {1, 1}},      // an empty block keeps the CR
        {{band + "\r", "\n"}, {1}},
        {{band + "\r", "\r\n" + band}, {1, 0, 1}},
        {{band + "\n", "\n" + band}, {1, 0, 1}},       // after an LF, an LF is a line
        {{"\r", "\n", "\r", "\n"}, {0, 0}},
        {{band, band}, {1, 1}},                         // each block's last line counts
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> verdicts;
        TCMC7::Contagem counted;
        bool crVerdicts = false;
        bool crCount = false;
        std::size_t valid = 0;
        for (const std::string& block : c.blocks) {
            valid += TCMC7::ValidaLinhas(block, verdicts, crVerdicts);
            const TCMC7::Contagem part = TCMC7::ContaLinhas(block, crCount);
            counted.Linhas += part.Linhas;
            counted.Validas += part.Validas;
            EXPECT_EQ(crVerdicts, crCount);
        }
        const auto expected = static_cast<std::size_t>(std::count(c.verdicts.begin(), c.verdicts.end(), 1));
        EXPECT_EQ(verdicts, c.verdicts) << c.blocks.front();
        EXPECT_EQ(valid, expected) << c.blocks.front();
        EXPECT_EQ(counted, (TCMC7::Contagem{c.verdicts.size(), expected})) << c.blocks.front();
    }

    // A long buffer cut at random line ends, the middle of a CR LF included.
    std::mt19937 rng(17);
    for (int round = 0; round < 300; ++round) {
        std::string buffer = RandomBuffer(rng);
        std::vector<std::uint8_t> whole;
        TCMC7::ValidaLinhas(buffer, whole);
        std::vector<std::size_t> cuts = {0};
        for (std::size_t i = 0; i < buffer.size(); ++i) {
            if ((buffer[i] == '\r' || buffer[i] == '\n') && rng() % 3 == 0) {
                cuts.push_back(i + 1);
            }
        }
        cuts.push_back(buffer.size());
        std::vector<std::uint8_t> fed;
        bool cr = false;
        for (std::size_t k = 1; k < cuts.size(); ++k) {
            TCMC7::ValidaLinhas(std::string_view(buffer).substr(cuts[k - 1], cuts[k] - cuts[k - 1]), fed, cr);
        }
        ASSERT_EQ(fed, whole) << buffer;
    }
}

// ---- Finding line ends -----------------------------------------------------

// Texts of every length from 0 to 300 whose line ends fall at random (so
// across the 64-byte edges), from few of them to nothing else.
template <class F>
void ForTextsWithLineEnds(std::uint32_t seed, F&& f)
{
    std::mt19937 rng(seed);
    const char alphabet[] = {'\r', '\n', '\r', '\n', '3', 'a', '\0', ' '};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1), dense(0, 9);
    for (std::size_t n = 0; n <= 300; ++n) {
        for (int round = 0; round < 4; ++round) {
            std::string text(n, 'x');
            const std::size_t often = 1 + dense(rng);
            for (char& c : text) {
                if (dense(rng) < often) {
                    c = alphabet[pick(rng)];
                }
            }
            f(text, round % 2 == 1);
        }
    }
}

// Every way marks the ends a byte-by-byte look finds: each CR, each LF
// but one right after a CR (the byte before the text too), writing one
// mask per 64 bytes begun and nothing past them.
TEST(MarcaFinsDeLinha, EveryWayMarksTheEndsOfTheReference)
{
    for (const cmc7_detail::ReadingWay& way : cmc7_detail::ReadingWays()) {
        if (!way.available) {
            continue;
        }
        ForTextsWithLineEnds(11, [&](const std::string& text, bool crBefore) {
            const std::size_t blocks = (text.size() + 63) / 64;
            std::vector<std::uint64_t> want(blocks, 0);
            std::size_t ends = 0;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const bool afterCr = i == 0 ? crBefore : text[i - 1] == '\r';
                if (text[i] == '\r' || (text[i] == '\n' && !afterCr)) {
                    want[i / 64] |= std::uint64_t{1} << (i % 64);
                    ++ends;
                }
            }
            std::vector<std::uint64_t> masks(blocks + 1, 0x5A5A5A5A5A5A5A5AULL);
            bool cr = crBefore;
            ASSERT_EQ(way.ends(text.data(), text.size(), masks.data(), cr), ends) << way.name << " " << text.size();
            EXPECT_EQ(masks.back(), 0x5A5A5A5A5A5A5A5AULL) << way.name << " " << text.size();
            masks.pop_back();
            ASSERT_EQ(masks, want) << way.name << " " << text.size();
            EXPECT_EQ(cr, text.empty() ? crBefore : text.back() == '\r') << way.name;
            if (&way == &cmc7_detail::BestReadingWay()) {
                std::vector<std::uint64_t> published(blocks);
                bool crPublished = crBefore;
                EXPECT_EQ(TCMC7::MarcaFinsDeLinha(text, published.data(), crPublished), ends);
                EXPECT_EQ(published, want);
            }
        });
    }
}

// The lines of a text, as a batch judges them: their content without the
// end, written apart from the finder, one byte at a time.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
            open = false;
            i += text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 1U : 0U;
        } else {
            line += text[i];
            open = true;
        }
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

// A text's lines counted, then walked whole, and walked again stopping
// after every line and resuming where the walk stopped.
TEST(FinsDeLinha, EveryLineOnceWalkedWholeOrResumed)
{
    TCMC7::FinsDeLinha ends; // reused, as a batch reuses it
    ForTextsWithLineEnds(13, [&](const std::string& text, bool) {
        const std::vector<std::string> want = LinesOf(text);
        ends.Acha(text);
        ASSERT_EQ(ends.Linhas(), want.size()) << text.size();
        std::vector<std::string> whole, resumed;
        EXPECT_EQ(ends.Cada(0, [&](const char* b, const char* e) { whole.emplace_back(b, e); return true; }),
                  text.size());
        for (std::size_t from = 0; from < text.size();) {
            from = ends.Cada(from, [&](const char* b, const char* e) { resumed.emplace_back(b, e); return false; });
        }
        ASSERT_EQ(whole, want) << text.size();
        ASSERT_EQ(resumed, want) << text.size();
    });
}

} // namespace

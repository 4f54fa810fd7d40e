/*
 * Turns band readings into report rows in TSV, CSV or JSON, written straight into a caller's
 * buffer through a moving pointer. The Put functions write at p and return the new end without
 * checking for room, so the caller has to provide it. FileColumn escapes the file name once and
 * the rows copy the result as it is; the line number is kept as ready digits, and the format is
 * chosen once per batch, before the loop. The header and the row writers share one column order
 * and must change together.
 */
#include "BandReport.h"

#include <array>
#include <bit>
#include <charconv>
#include <cstring>

namespace cli {
namespace {

char* Put(char* p, std::string_view piece) noexcept
{
    if (!piece.empty()) { // an empty view may have no data at all
        std::memcpy(p, piece.data(), piece.size());
    }
    return p + piece.size();
}

char* PutNumber(char* p, std::uint64_t n) noexcept
{
    // 20 digits hold the largest 64-bit value, 18446744073709551615, so the conversion cannot run
    // out of room. No terminating zero is written.
    return std::to_chars(p, p + 20, n).ptr;
}

// The reason, given the engine's reading of a line that is not a valid
// band: at most three clauses of some fifty bytes.
char* PutReason(char* p, const TCMC7::Leitura& r) noexcept
{
    if (!r.TemBanda()) {
        p = PutNumber(p, r.Digitos);
        return Put(p, r.Digitos == 1 ? " dígito, esperados 30" : " dígitos, esperados 30");
    }
    // Clauses are joined by "; ", so the separator goes before each one but the first. If every
    // check digit matches, nothing is written and p comes back unchanged.
    bool first = true;
    for (const TCMC7::Verificador& v : r.Verificadores) {
        if (!v.Certo()) {
            if (!first) {
                p = Put(p, "; ");
            }
            first = false;
            p = Put(p, "dígito verificador da posição ");
            p = PutNumber(p, v.Posicao);
            p = Put(p, " é ");
            *p++ = v.Lido;
            p = Put(p, ", deveria ser ");
            *p++ = v.Calculado;
        }
    }
    return p;
}

// Length of the well-formed UTF-8 sequence at the start of `s` (Unicode's
// table of well-formed byte sequences), or 0 with `bad` set to the length
// of the maximal part of an ill-formed one.
std::size_t Utf8Sequence(std::string_view s, std::size_t& bad) noexcept
{
    // Reads the first byte unchecked: `s` must not be empty.
    const auto c = static_cast<unsigned char>(s[0]);
    std::size_t trail = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (c < 0x80) {
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        trail = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
        trail = 2;
        low = c == 0xE0 ? 0xA0 : 0x80; // no overlong forms
        high = c == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        trail = 3;
        low = c == 0xF0 ? 0x90 : 0x80;  // no overlong forms
        high = c == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= trail; ++k) {
        const auto b = k < s.size() ? static_cast<unsigned char>(s[k]) : 0;
        const bool fits = k < s.size() && (k == 1 ? b >= low && b <= high : b >= 0x80 && b <= 0xBF);
        if (!fits) {
            // The k bytes before the misfit form the bad part: for E2 82 41 the third byte fails
            // at k = 2, so 41 is read afresh as a character of its own. k starts at 1, so callers
            // always move forward.
            bad = k;
            return 0;
        }
    }
    return trail + 1;
}

// The last five names follow the order of the parts in PartPlaces; the JSON writer reaches them as
// kColumns[3 + i].
constexpr std::array<std::string_view, 8> kColumns = {
    "linha", "situacao", "motivo", "compe", "banco", "agencia", "cheque", "conta"};

} // namespace

std::string InvalidReason(std::string_view line)
{
    std::array<char, kRowMax> buffer{};
    // PutReason returns the end of the text, so the two pointers delimit the string and the zeros
    // behind it are left out.
    return std::string(buffer.data(), PutReason(buffer.data(), TCMC7::LeBanda(line)));
}

// The match is exact and case-sensitive: "CSV" gives nullopt.
std::optional<Format> ParseFormat(std::string_view name)
{
    if (name == "tsv") {
        return Format::Tsv;
    }
    if (name == "csv") {
        return Format::Csv;
    }
    if (name == "json") {
        return Format::Json;
    }
    return std::nullopt;
}

std::string_view RowEnd(Format format) { return format == Format::Csv ? "\r\n" : "\n"; }

void AppendTsvField(std::string& out, std::string_view field)
{
    for (const char c : field) {
        // TSV has no quoting here, so a tab or line break inside a field would split the row. Each
        // control byte becomes one '?'; bytes from 128 up pass unchanged.
        out += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    }
}

void AppendCsvField(std::string& out, std::string_view field)
{
    // Quotes are added when the field holds a comma, a quote or a line break. Inner quotes are
    // doubled: a"b becomes "a""b".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    while (!text.empty()) {
        const auto c = static_cast<unsigned char>(text[0]);
        std::size_t used = 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 32) {
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else if (c < 128) {
            // This branch also keeps bytes of 128 and more away from the next one, whose condition
            // sets `used` as a side effect.
            out += static_cast<char>(c);
        } else if (std::size_t bad = 0; (used = Utf8Sequence(text, bad)) > 0) {
            out.append(text.substr(0, used));
        } else {
            // These bytes are U+FFFD, the replacement character, written once for each ill-formed
            // part so that the output stays valid UTF-8.
            out += "\xEF\xBF\xBD";
            used = bad;
        }
        text.remove_prefix(used);
    }
    out += '"';
}

void AppendHeader(std::string& out, Format format, bool withFile)
{
    if (format == Format::Json) {
        return; // each JSON line names its own keys
    }
    const char sep = format == Format::Csv ? ',' : '\t';
    if (withFile) {
        out += "arquivo";
        out += sep;
    }
    for (std::size_t i = 0; i < kColumns.size(); ++i) {
        if (i > 0) {
            out += sep;
        }
        out += kColumns[i];
    }
    out += RowEnd(format);
}

std::string VisibleUtf8(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t bad = 0;
        std::size_t used = Utf8Sequence(text, bad);
        if (used > 0) {
            out.append(text.substr(0, used));
        } else {
            // Each byte of the ill-formed part is shown by itself: a lone E9 becomes the four
            // characters \xE9.
            for (std::size_t k = 0; k < bad; ++k) {
                const auto c = static_cast<unsigned char>(text[k]);
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
            used = bad;
        }
        text.remove_prefix(used);
    }
    return out;
}

// The result includes the trailing separator, so a row can start with it directly, and an empty
// column simply adds nothing. CSV and TSV make bad bytes visible first; JSON replaces them within
// AppendJsonString.
std::string FileColumn(Format format, std::string_view file)
{
    std::string column;
    switch (format) {
    case Format::Json:
        column = "\"arquivo\":";
        AppendJsonString(column, file);
        column += ',';
        break;
    case Format::Csv:
        AppendCsvField(column, VisibleUtf8(file));
        column += ',';
        break;
    case Format::Tsv:
        AppendTsvField(column, VisibleUtf8(file));
        column += '\t';
        break;
    }
    return column;
}

namespace {

constexpr std::uint64_t kEightDigits = 100000000;
constexpr std::uint64_t kAscii = 0xC6C6C6C6C6C6C6C6ULL; // the bias minus '0' in each byte

} // namespace

LineNumber::LineNumber(std::uint64_t n) noexcept : n_(n)
{
    std::uint64_t rest = n % kEightDigits;
    low_ = 0;
    for (int k = 0; k < 8; ++k, rest /= 10) {
        // One decimal digit per byte, the units in the lowest. With the bias 0xF6 a 9 is stored as
        // 0xFF, so adding 1 to low_ carries into the next digit as decimal addition does.
        low_ |= (0xF6 + rest % 10) << (8 * k);
    }
    SetHigh();
}

// Splits the number into a high text and up to eight low digits. 1234567890 gives "12" and
// 34567890; from 100000000 on all eight low digits are shown, so their leading zeros are kept.
void LineNumber::SetHigh() noexcept
{
    highDigits_ = 0;
    if (n_ >= kEightDigits) {
        highDigits_ = static_cast<std::size_t>(std::to_chars(high_, high_ + 20, n_ / kEightDigits).ptr - high_);
        lowDigits_ = 8;
        return;
    }
    lowDigits_ = 1;
    nextPower_ = 10;
    // Leaves nextPower_ at the first number that needs one more digit: for 123 that is 3 digits
    // and 1000. Zero still shows one digit.
    while (lowDigits_ < 8 && n_ >= nextPower_) {
        ++lowDigits_;
        nextPower_ *= 10;
    }
}

char* LineNumber::Put(char* out) const noexcept
{
    // Sixteen bytes are copied whatever highDigits_ is; the largest number has 12 high digits. The
    // low digits then overwrite the surplus, so this order matters, and up to 20 bytes from `out`
    // may be touched even when the returned end is nearer.
    std::memcpy(out, high_, 16);
    out += highDigits_;
    // The digits in reading order, the ones not shown shifted out.
    std::uint64_t text = low_ - kAscii;
    if constexpr (std::endian::native == std::endian::little) {
        // Subtracting kAscii turns 0xF6 into 0x30, '0', without borrowing between bytes. For 123
        // the swap gives 00000123 in memory order, and the shift by 40 bits drops the five leading
        // zeros.
        text = __builtin_bswap64(text) >> (8 * (8 - lowDigits_));
    } else {
        text <<= 8 * (8 - lowDigits_);
    }
    std::memcpy(out, &text, 8);
    return out + lowDigits_;
}

std::string LineNumber::Text() const
{
    char buffer[32];
    return std::string(buffer, Put(buffer));
}

namespace {

// Copies of a fixed size, which the compiler turns into a move or two: the
// source has N bytes to read and the destination room for them; only
// `length` of them count.
template <std::size_t N>
char* PutFixed(char* p, const char* source, std::size_t length) noexcept
{
    std::memcpy(p, source, N);
    return p + length;
}

// Where each part lies among the 30 digits, in the order of the columns,
// as the engine's reading of a band says.
struct PartPlaces {
    PartPlaces() noexcept
    {
        // A band of zeros is enough, because only the offsets and lengths of the parts are kept,
        // not their digits.
        const TCMC7::Leitura r = TCMC7::LeBanda(std::string(TCMC7::BandDigits, '0'));
        const std::array<std::string_view, 5> views = {r.Compe(), r.Banco(), r.Agencia(), r.Cheque(), r.Conta()};
        for (std::size_t i = 0; i < views.size(); ++i) {
            at[i] = static_cast<std::size_t>(views[i].data() - r.Numeros().data());
            size[i] = views[i].size();
        }
    }
    std::array<std::size_t, 5> at{}, size{};
};

const PartPlaces& Places()
{
    // Built on the first call; the language guarantees a single initialisation even when threads
    // arrive together.
    static const PartPlaces places;
    return places;
}

} // namespace

namespace {

// A row in one format, inlined into the loops that write many.
template <Format format>
__attribute__((always_inline)) inline char* WriteRowAs(char* p, std::string_view fileColumn, const LineNumber& line,
                                                       const RowSource& source) noexcept
{
    const TCMC7::Leitura& r = source.reading;
    const PartPlaces& places = Places();
    const auto part = [&](char* at, std::size_t i) {
        // Copies 16 bytes though the part may be shorter, so that many must be readable from its
        // start. The surplus lands after the returned end and is overwritten by what follows,
        // which requires writing the row from left to right.
        return PutFixed<16>(at, source.Digits() + places.at[i], places.size[i]);
    };
    if constexpr (format == Format::Json) {
        *p++ = '{';
        p = Put(p, fileColumn);
        p = Put(p, "\"linha\":");
        p = line.Put(p);
        p = Put(p, r.Valida ? std::string_view(",\"situacao\":\"valida\",\"motivo\":\"")
                            : std::string_view(",\"situacao\":\"invalida\",\"motivo\":\""));
        if (!r.Valida) {
            p = PutReason(p, r); // plain UTF-8, nothing to escape
        }
        *p++ = '"';
        for (std::size_t i = 0; i < 5; ++i) {
            p = Put(p, ",\"");
            p = Put(p, kColumns[3 + i]);
            if (r.TemBanda()) {
                p = Put(p, "\":\"");
                p = part(p, i); // digits only
                *p++ = '"';
            } else {
                p = Put(p, "\":null");
            }
        }
        return Put(p, "}\n");
    }
    constexpr bool csv = format == Format::Csv;
    const char sep = csv ? ',' : '\t';
    p = Put(p, fileColumn);
    p = line.Put(p);
    if (r.Valida) {
        p = PutFixed<8>(p, csv ? ",valida," : "\tvalida\t", 8);
    } else {
        p = PutFixed<10>(p, csv ? ",invalida," : "\tinvalida\t", 10);
        // The reason always holds a comma and never a quote or a control
        // character: CSV quotes it, TSV takes it as it is.
        if (csv) {
            *p++ = '"';
        }
        p = PutReason(p, r);
        if (csv) {
            *p++ = '"';
        }
    }
    if (r.TemBanda()) {
        // The five parts at their places among the digits, each moved
        // whole; digits only.
        p[0] = sep;
        p = part(p + 1, 0);
        p[0] = sep;
        p = part(p + 1, 1);
        p[0] = sep;
        p = part(p + 1, 2);
        p[0] = sep;
        p = part(p + 1, 3);
        p[0] = sep;
        p = part(p + 1, 4);
    } else {
        // Five separators leave the five part columns empty, so a row without a band has as many
        // columns as the others.
        std::memset(p, sep, 5);
        p += 5;
    }
    // These line ends have to agree with RowEnd, which closes the header.
    if (csv) {
        *p++ = '\r';
    }
    *p++ = '\n';
    return p;
}

template <Format format>
char* WriteRowsAs(char* out, std::string_view fileColumn, LineNumber& line, const RowSource* sources,
                  std::size_t count, bool onlyInvalid, std::uint64_t& valid) noexcept
{
    for (std::size_t i = 0; i < count; ++i) {
        const bool ok = sources[i].reading.Valida;
        // Adds to the caller's total without resetting it, and counts valid rows even when
        // onlyInvalid leaves them out.
        valid += ok ? 1U : 0U;
        if (!(onlyInvalid && ok)) {
            out = WriteRowAs<format>(out, fileColumn, line, sources[i]);
        }
        // Skipped rows advance the number too, so it follows the input lines. `line` belongs to
        // the caller and ends ready for the next batch.
        line.Next();
    }
    return out;
}

} // namespace

char* WriteRow(char* p, Format format, std::string_view fileColumn, const LineNumber& line,
               const RowSource& source) noexcept
{
    switch (format) {
    case Format::Json: return WriteRowAs<Format::Json>(p, fileColumn, line, source);
    case Format::Csv: return WriteRowAs<Format::Csv>(p, fileColumn, line, source);
    case Format::Tsv: break;
    }
    // TSV is handled after the switch, so every path returns a value.
    return WriteRowAs<Format::Tsv>(p, fileColumn, line, source);
}

char* WriteRows(char* out, Format format, std::string_view fileColumn, LineNumber& line, const RowSource* sources,
                std::size_t count, bool onlyInvalid, std::uint64_t& valid) noexcept
{
    switch (format) {
    case Format::Json: return WriteRowsAs<Format::Json>(out, fileColumn, line, sources, count, onlyInvalid, valid);
    case Format::Csv: return WriteRowsAs<Format::Csv>(out, fileColumn, line, sources, count, onlyInvalid, valid);
    case Format::Tsv: break;
    }
    return WriteRowsAs<Format::Tsv>(out, fileColumn, line, sources, count, onlyInvalid, valid);
}

void AppendRow(std::string& out, Format format, std::string_view fileColumn, std::uint64_t line,
               const TCMC7::Leitura& reading)
{
    const std::size_t start = out.size();
    // Room is made for the longest row, then cut back to what was written. resize may move the
    // string's storage, so the start is kept as an index, and fileColumn must not point into
    // `out`.
    out.resize(start + fileColumn.size() + kRowMax);
    const RowSource source{reading};
    char* const end = WriteRow(out.data() + start, format, fileColumn, LineNumber(line), source);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

} // namespace cli

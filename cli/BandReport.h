// One row of the band report: a line as the engine reads it, with the
// reason when it is not a valid band and the parts of any 30-digit band.
#pragma once

#include "CMC7.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace cli {

enum class Format { Tsv, Csv, Json };

// "tsv", "csv" or "json"; nothing for any other name.
std::optional<Format> ParseFormat(std::string_view name);

// Why a band text is not a valid band: how many digits it has when not 30,
// otherwise each wrong check digit, its band position and what it should be.
std::string InvalidReason(std::string_view line);

// The column names, in order; with several inputs the file comes first.
void AppendHeader(std::string& out, Format format, bool withFile);

// The file column of every row of one input as the format writes it, its
// separator included; rows of a single input take an empty one.  A name
// is written as UTF-8 in every format: JSON turns what is not UTF-8 into
// U+FFFD, TSV and CSV show each such byte as \xHH (VisibleUtf8).
std::string FileColumn(Format format, std::string_view file);

// The text as UTF-8: well-formed sequences stay as they are, and each byte
// of an ill-formed one becomes the four characters \xHH ("lote\xE9.txt"),
// so that a name in ISO-8859-1 stays readable and tells its bytes.
std::string VisibleUtf8(std::string_view text);

// Room a row needs past its file column.
constexpr std::size_t kRowMax = 512;

// A line number as decimal digits, counted up a row at a time without
// touching memory byte by byte (a row reading back bytes just stored one at
// a time would stall the processor's store forwarding): its last eight
// digits live in one word, each digit biased by 0xF6 so that a 9 plus one
// carries into the next digit as binary addition does.
class LineNumber {
public:
    explicit LineNumber(std::uint64_t n) noexcept;
    // Inline: it runs once a row.
    void Next() noexcept
    {
        ++n_;
        const std::uint64_t y = low_ + 1;
        if (y == 0) { // all eight digits were 9
            low_ = kBias;
            SetHigh();
            return;
        }
        // The digits that carried are now zero bytes at the bottom: bias them.
        const auto carried = static_cast<unsigned>(__builtin_ctzll(y)) / 8;
        low_ = y | (kBias & ((std::uint64_t{1} << (8 * carried)) - 1));
        if (highDigits_ == 0 && n_ == nextPower_) {
            ++lowDigits_;
            nextPower_ *= 10;
        }
    }
    // Writes the digits at `out` (which has room for 32 bytes) and returns
    // their end.
    char* Put(char* out) const noexcept;
    std::string Text() const;

private:
    static constexpr std::uint64_t kBias = 0xF6F6F6F6F6F6F6F6ULL; // digit 0 in each byte
    void SetHigh() noexcept;

    std::uint64_t n_ = 0;
    std::uint64_t low_ = 0;     // the last eight digits, the last one in the lowest byte
    std::size_t lowDigits_ = 1; // how many of them are shown
    std::uint64_t nextPower_ = 10;
    char high_[24] = {};        // the digits before the last eight, if any
    std::size_t highDigits_ = 0;
};

// A reading kept for its row.  A part of the 30 digits is moved 16 bytes
// at a time, reading on past the part into the rest of this object (the
// room after the reading makes sure there is enough of it).  Rows are
// written from these a few lines after the readings: reading a part back
// at once from the bytes the engine has just stored would stall the
// processor's store forwarding.
struct RowSource {
    TCMC7::Leitura reading;
    char room[16] = {};

    // The 30 digits (when the reading has them) as bytes of this object,
    // with at least 16 more bytes of it after any of them.
    const char* Digits() const noexcept
    {
        return reinterpret_cast<const char*>(this) + offsetof(RowSource, reading) + offsetof(TCMC7::Leitura, Banda);
    }
    // Where the engine writes the 32 bytes that begin with a line's digits
    // (cmc7_detail::ReadingWay::digits): the reading's Banda and what
    // follows it.
    char* Band() noexcept
    {
        return reinterpret_cast<char*>(this) + offsetof(RowSource, reading) + offsetof(TCMC7::Leitura, Banda);
    }
};
static_assert(std::is_standard_layout_v<RowSource>);
static_assert(offsetof(RowSource, reading) + offsetof(TCMC7::Leitura, Banda) + TCMC7::BandDigits + 16
              <= sizeof(RowSource));

// Writes the row of one line at `out`, which has room for
// fileColumn.size() + kRowMax bytes, and returns the end of the row.
char* WriteRow(char* out, Format format, std::string_view fileColumn, const LineNumber& line,
               const RowSource& source) noexcept;
// The rows of `count` lines in turn, numbered from `line` on (left past
// them), those of valid bands left out when `onlyInvalid`; at `out`, which
// has room for count * (fileColumn.size() + kRowMax) bytes.  Adds the valid
// ones to `valid` and returns the end of the rows.
char* WriteRows(char* out, Format format, std::string_view fileColumn, LineNumber& line, const RowSource* sources,
                std::size_t count, bool onlyInvalid, std::uint64_t& valid) noexcept;
// The same row appended to a text.
void AppendRow(std::string& out, Format format, std::string_view fileColumn, std::uint64_t line,
               const TCMC7::Leitura& reading);

// Texts as each format writes them.
void AppendCsvField(std::string& out, std::string_view field);
// A JSON string: every sequence of bytes that is not well-formed UTF-8
// becomes one U+FFFD for each of its maximal parts, as Unicode recommends.
void AppendJsonString(std::string& out, std::string_view text);
// Control characters in a tab-separated field become '?'.
void AppendTsvField(std::string& out, std::string_view field);

// The line ending of each format (CRLF for CSV, as RFC 4180 has it).
std::string_view RowEnd(Format format);

} // namespace cli

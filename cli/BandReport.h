// One row of the band report: a line as the engine reads it, with the
// reason when it is not a valid band and the parts of any 30-digit band.
#pragma once

#include "CMC7.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
// separator included; rows of a single input take an empty one.
std::string FileColumn(Format format, std::string_view file);

// Room a row needs past its file column.
constexpr std::size_t kRowMax = 512;

// Writes the row of one line at `out`, which has room for
// fileColumn.size() + kRowMax bytes, and returns the end of the row.
char* WriteRow(char* out, Format format, std::string_view fileColumn, std::uint64_t line,
               const TCMC7::Leitura& reading) noexcept;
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

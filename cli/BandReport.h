// One row of the band report: a line judged as the engine judges it, with
// the reason when it is not a valid band and the parts of any 30-digit band.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

enum class Format { Tsv, Csv, Json };

// "tsv", "csv" or "json"; nothing for any other name.
std::optional<Format> ParseFormat(std::string_view name);

struct Verdict {
    bool valid = false;
    bool hasParts = false; // the line holds 30 digits
    std::string reason;    // empty when valid
    std::string compe, banco, agencia, cheque, conta;
};

// Judges one line: ValidaCMC7 decides; the parts come from the engine's
// extraction operations.
Verdict Judge(std::string_view line);

// Why a band text is not a valid band: how many digits it has when not 30,
// otherwise each wrong check digit, its band position and what it should be.
std::string InvalidReason(std::string_view line);

// The column names, in order; with several inputs the file comes first.
void AppendHeader(std::string& out, Format format, bool withFile);
// One row.  `file` is used only when withFile.
void AppendRow(std::string& out, Format format, bool withFile, std::string_view file,
               std::uint64_t line, const Verdict& verdict);

// Texts as each format writes them.
void AppendCsvField(std::string& out, std::string_view field);
void AppendJsonString(std::string& out, std::string_view text);
// Control characters in a tab-separated field become '?'.
void AppendTsvField(std::string& out, std::string_view field);

// The line ending of each format (CRLF for CSV, as RFC 4180 has it).
std::string_view RowEnd(Format format);

} // namespace cli

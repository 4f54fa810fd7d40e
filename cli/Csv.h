// Reading CSV records (RFC 4180): fields separated by commas, optionally in
// double quotes, a doubled quote standing for one, and a quoted field free
// to hold commas and line breaks.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class CsvRecord { Complete, OpenQuote };

// Splits a record into its fields.  OpenQuote: a quoted field runs past the
// end of the text, so the next line belongs to the same record.
CsvRecord SplitCsvRecord(std::string_view text, std::vector<std::string>& fields);

} // namespace cli

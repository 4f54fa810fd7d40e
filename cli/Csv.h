// Reading CSV files (RFC 4180) one line at a time: fields separated by
// commas (or by semicolons, as Brazilian spreadsheets save them),
// optionally in double quotes, a doubled quote standing for one.
//
// A record is one line, read whole up to a limit; a line ends at LF, at CR
// or at CR LF.  Top-line fields never hold line breaks, so a quote still
// open at the end of its line is an error of that line alone: the lines
// after it are read as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class CsvRecord {
    Complete,
    OpenQuote,      // a quoted field runs past the end of the text
    TextAfterQuote, // something other than the separator follows a closing quote
    TooLong,        // the line is longer than the reader's limit
};

// Splits a record into its fields.  A quote inside an unquoted field is
// an ordinary character; spaces and tabs before an opening quote or after
// a closing one are not part of the field.
CsvRecord SplitCsvRecord(std::string_view text, std::vector<std::string>& fields, char separator = ',');

// The separator a header line uses: ';' when it has more semicolons than
// commas outside quotes, otherwise ','.
char DetectSeparator(std::string_view header);

struct CsvRow {
    std::uint64_t line = 0; // its line number, from 1
    CsvRecord state = CsvRecord::Complete;
    std::vector<std::string> fields; // empty when TooLong
};

class CsvReader {
public:
    static constexpr std::size_t kRecordMax = std::size_t{1} << 20;

    explicit CsvReader(int fd, std::size_t recordMax = kRecordMax, std::size_t blockSize = std::size_t{64} << 10);

    // The next line that is not blank (nothing but spaces and tabs), split
    // into its fields.  The first such line is the header: a UTF-8 byte
    // order mark before it is dropped, and it sets the separator.  Returns
    // false at the end of input, on a read error (then Error() gives the
    // errno, and a line cut short by it is dropped) or once a stop signal
    // has come (heard between reads and by a read it interrupts, so even
    // inside an endless line).
    bool Next(CsvRow& row);
    int Error() const noexcept { return error_; }
    char Separator() const noexcept { return separator_; }

private:
    bool NextLine();

    int fd_;
    std::size_t recordMax_, blockSize_;
    std::unique_ptr<char[]> block_;
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    int error_ = 0;
    std::uint64_t lineNumber_ = 0;
    std::string line_;
    bool tooLong_ = false;
    bool skipLf_ = false; // the last line ended at a CR: an LF next is its pair
    char separator_ = ',';
    bool sawHeader_ = false;
};

} // namespace cli

#include "Csv.h"

#include "LineReader.h"
#include "Stop.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

CsvRecord SplitCsvRecord(std::string_view text, std::vector<std::string>& fields, char separator)
{
    fields.assign(1, std::string());
    bool quoted = false;
    bool closed = false; // the current field's closing quote has been seen
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                fields.back() += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = false;
                closed = true;
            }
        } else if (c == separator) {
            fields.emplace_back();
            closed = false;
        } else if (closed) {
            if (c != ' ' && c != '\t') {
                return CsvRecord::TextAfterQuote;
            }
        } else if (c == '"' && fields.back().find_first_not_of(" \t") == std::string::npos) {
            fields.back().clear(); // the spaces before an opening quote
            quoted = true;
        } else {
            fields.back() += c;
        }
    }
    return quoted ? CsvRecord::OpenQuote : CsvRecord::Complete;
}

char DetectSeparator(std::string_view header)
{
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (const char c : header) {
        quoted = c == '"' ? !quoted : quoted;
        commas += !quoted && c == ',' ? 1U : 0U;
        semicolons += !quoted && c == ';' ? 1U : 0U;
    }
    return semicolons > commas ? ';' : ',';
}

CsvReader::CsvReader(int fd, std::size_t recordMax, std::size_t blockSize)
    : fd_(fd), recordMax_(recordMax), blockSize_(blockSize), block_(new char[blockSize])
{
}

bool CsvReader::NextLine()
{
    line_.clear();
    tooLong_ = false;
    bool any = false;
    for (;;) {
        if (pos_ == end_) {
            if (eof_) {
                return any; // a last line without its ending
            }
            // A line may be endless (/dev/zero): a stop signal that came
            // while the last block was scanned is heard before the next.
            if (StopSignal() != 0) {
                return false;
            }
            const ssize_t got = ::read(fd_, block_.get(), blockSize_);
            if (got < 0 && errno == EINTR && StopSignal() == 0) {
                continue;
            }
            if (got < 0) {
                error_ = errno == EINTR ? 0 : errno; // a stop is no read error
                eof_ = true;
                return false;
            }
            eof_ = got == 0;
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
            continue;
        }
        if (skipLf_) {
            // The LF of a CR LF whose CR ended the line before.
            skipLf_ = false;
            if (block_[pos_] == '\n') {
                ++pos_;
                continue;
            }
        }
        any = true;
        const char* start = block_.get() + pos_;
        const char* lineEnd = FindLineEnd(start, end_ - pos_);
        const std::size_t n = lineEnd != nullptr ? static_cast<std::size_t>(lineEnd - start) : end_ - pos_;
        // Past the limit the rest of the line is skipped, not stored.
        if (!tooLong_ && line_.size() + n > recordMax_) {
            tooLong_ = true;
            line_.clear();
        }
        if (!tooLong_) {
            line_.append(start, n);
        }
        pos_ += n;
        if (lineEnd != nullptr) {
            skipLf_ = *lineEnd == '\r';
            ++pos_;
            break;
        }
    }
    return true;
}

bool CsvReader::Next(CsvRow& row)
{
    while (NextLine()) {
        ++lineNumber_;
        if (lineNumber_ == 1 && !tooLong_ && line_.rfind("\xEF\xBB\xBF", 0) == 0) {
            line_.erase(0, 3); // spreadsheets often save CSV with a UTF-8 byte order mark
        }
        if (!tooLong_ && line_.find_first_not_of(" \t") == std::string::npos) {
            continue; // a blank line
        }
        const bool header = !sawHeader_;
        sawHeader_ = true;
        row.line = lineNumber_;
        if (tooLong_) {
            row.state = CsvRecord::TooLong;
            row.fields.clear();
        } else {
            if (header) {
                separator_ = DetectSeparator(line_);
            }
            row.state = SplitCsvRecord(line_, row.fields, separator_);
        }
        return true;
    }
    return false;
}

} // namespace cli

#include "Csv.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

CsvRecord SplitCsvRecord(std::string_view text, std::vector<std::string>& fields)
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
        } else if (c == ',') {
            fields.emplace_back();
            closed = false;
        } else if (closed) {
            return CsvRecord::TextAfterQuote;
        } else if (c == '"' && fields.back().empty()) {
            quoted = true;
        } else {
            fields.back() += c;
        }
    }
    return quoted ? CsvRecord::OpenQuote : CsvRecord::Complete;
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
                return any; // a last line without its LF
            }
            const ssize_t got = ::read(fd_, block_.get(), blockSize_);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                error_ = errno;
                eof_ = true;
                return false;
            }
            eof_ = got == 0;
            pos_ = 0;
            end_ = static_cast<std::size_t>(got);
            continue;
        }
        any = true;
        const char* start = block_.get() + pos_;
        const auto* newline = static_cast<const char*>(std::memchr(start, '\n', end_ - pos_));
        const std::size_t n = newline != nullptr ? static_cast<std::size_t>(newline - start) : end_ - pos_;
        // Past the limit the rest of the line is skipped, not stored.
        if (!tooLong_ && line_.size() + n > recordMax_ + 1) {
            tooLong_ = true;
            line_.clear();
        }
        if (!tooLong_) {
            line_.append(start, n);
        }
        pos_ += n;
        if (newline != nullptr) {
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
        if (!line_.empty() && line_.back() == '\r') {
            line_.pop_back();
        }
        tooLong_ = tooLong_ || line_.size() > recordMax_;
        if (!tooLong_ && line_.find_first_not_of(" \t") == std::string::npos) {
            continue; // a blank line
        }
        row.line = lineNumber_;
        if (tooLong_) {
            row.state = CsvRecord::TooLong;
            row.fields.clear();
        } else {
            row.state = SplitCsvRecord(line_, row.fields);
        }
        return true;
    }
    return false;
}

} // namespace cli

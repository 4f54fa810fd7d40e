#include "LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace cli {

LineReader::LineReader(int fd, std::size_t blockSize) : fd_(fd), blockSize_(blockSize)
{
    block_.resize(blockSize_);
}

void LineReader::AppendToPending(std::string_view bytes)
{
    hasPending_ = true;
    if (pending_.size() < kLineHeadMax) {
        pending_.append(bytes.substr(0, kLineHeadMax - pending_.size()));
    }
}

bool LineReader::Next(LineBatch& batch)
{
    batch.text.clear();
    batch.lines = 0;
    while (!eof_) {
        const ssize_t got = ::read(fd_, block_.data(), blockSize_);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = errno;
            eof_ = true;
            break;
        }
        if (got == 0) {
            eof_ = true;
            break;
        }
        const std::string_view bytes(block_.data(), static_cast<std::size_t>(got));
        const std::size_t firstNewline = bytes.find('\n');
        if (firstNewline == std::string_view::npos) {
            AppendToPending(bytes); // still inside one line
            continue;
        }
        // The line begun earlier ends here; then whole lines up to the last LF.
        const std::size_t lastNewline = bytes.rfind('\n');
        if (hasPending_) {
            AppendToPending(bytes.substr(0, firstNewline));
            batch.text.reserve(pending_.size() + lastNewline + 1);
            batch.text += pending_;
            batch.text += '\n';
            batch.text.append(bytes.substr(firstNewline + 1, lastNewline - firstNewline));
        } else {
            batch.text.assign(bytes.substr(0, lastNewline + 1));
        }
        batch.lines = static_cast<std::uint64_t>(
            std::count(batch.text.begin(), batch.text.end(), '\n'));
        pending_.clear();
        hasPending_ = false;
        if (lastNewline + 1 < bytes.size()) {
            AppendToPending(bytes.substr(lastNewline + 1));
        }
        return true;
    }
    // End of input: a last line without its LF is still a line.
    if (hasPending_) {
        batch.text = pending_;
        batch.text += '\n';
        batch.lines = 1;
        pending_.clear();
        hasPending_ = false;
        return true;
    }
    return false;
}

} // namespace cli

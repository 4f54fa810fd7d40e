#include "LineReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

// Number of LF bytes, eight at a time: a byte of x ^ 0x0A.. is zero exactly
// where the LF is, the expression below sets its high bit there alone, and
// the multiplication adds those bits up in the top byte.
std::uint64_t CountNewlines(const char* bytes, std::size_t n)
{
    constexpr std::uint64_t kLf = 0x0A0A0A0A0A0A0A0AULL;
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    std::uint64_t count = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t x = 0;
        std::memcpy(&x, bytes + i, 8);
        x ^= kLf;
        const std::uint64_t zero = ~(((x & kLow7) + kLow7) | x | kLow7);
        count += ((zero >> 7) * 0x0101010101010101ULL) >> 56;
    }
    for (; i < n; ++i) {
        count += bytes[i] == '\n' ? 1U : 0U;
    }
    return count;
}

} // namespace

InputFile::InputFile(const std::string& path) : isStdin_(path == "-")
{
    fd_ = isStdin_ ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0) {
        error_ = errno;
    } else if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
        error_ = EISDIR;
    }
}

InputFile::~InputFile()
{
    if (fd_ >= 0 && !isStdin_) {
        ::close(fd_);
    }
}

std::uint64_t LineBatch::lines() const noexcept
{
    if (!counted_) {
        lines_ = CountNewlines(data_.get(), size_);
        counted_ = true;
    }
    return lines_;
}

LineReader::LineReader(int fd, std::size_t blockSize) : fd_(fd), blockSize_(blockSize) {}

void LineReader::AppendToPending(std::string_view bytes)
{
    hasPending_ = true;
    const std::size_t room = kLineHeadMax - pending_.size();
    pendingCut_ = pendingCut_ || bytes.size() > room;
    pending_.append(bytes.substr(0, room));
}

bool LineReader::Next(LineBatch& batch)
{
    const std::size_t capacity = kLineHeadMax + blockSize_;
    if (batch.capacity_ < capacity) {
        batch.data_.reset(new char[capacity]);
        batch.capacity_ = capacity;
    }
    char* buffer = batch.data_.get();
    batch.size_ = 0;
    batch.lines_ = 0;
    batch.counted_ = false;
    while (!eof_) {
        // The head of a line begun earlier goes first, the new bytes after it.
        const std::size_t head = pending_.size();
        std::memcpy(buffer, pending_.data(), head);
        const ssize_t got = ::read(fd_, buffer + head, blockSize_);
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
        const std::string_view bytes(buffer + head, static_cast<std::size_t>(got));
        const std::size_t firstNewline = bytes.find('\n');
        if (firstNewline == std::string_view::npos) {
            AppendToPending(bytes); // still inside one line
            continue;
        }
        const std::size_t lastNewline = bytes.rfind('\n');
        std::size_t end = head + lastNewline + 1;
        if (pendingCut_) {
            // The line that ends here is longer than the head kept of it:
            // drop the rest of it, keeping its LF.
            std::memmove(buffer + head, buffer + head + firstNewline, end - head - firstNewline);
            end -= firstNewline;
        }
        batch.size_ = end;
        pending_.clear();
        hasPending_ = false;
        pendingCut_ = false;
        if (lastNewline + 1 < bytes.size()) {
            AppendToPending(bytes.substr(lastNewline + 1));
        }
        return true;
    }
    // End of input: a last line without its LF is still a line.
    if (hasPending_) {
        std::memcpy(buffer, pending_.data(), pending_.size());
        buffer[pending_.size()] = '\n';
        batch.size_ = pending_.size() + 1;
        pending_.clear();
        hasPending_ = false;
        pendingCut_ = false;
        return true;
    }
    return false;
}

} // namespace cli

#include "LineReader.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {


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
    while (!eof_) {
        // The head of a line begun earlier goes first, the new bytes after it.
        const std::size_t head = pending_.size();
        std::memcpy(buffer, pending_.data(), head);
        const ssize_t got = ::read(fd_, buffer + head, blockSize_);
        if (got < 0) {
            if (errno == EINTR) {
                return true; // the caller may have been asked to stop
            }
            error_ = errno;
            eof_ = true;
            break;
        }
        if (got == 0) {
            eof_ = true;
            break;
        }
        auto count = static_cast<std::size_t>(got);
        if (skipLf_) {
            // The previous read ended with a CR, so nothing is pending.
            skipLf_ = false;
            if (buffer[head] == '\n') {
                std::memmove(buffer + head, buffer + head + 1, count - 1);
                if (--count == 0) {
                    return true;
                }
            }
        }
        const std::string_view bytes(buffer + head, count);
        const char* first = FindLineEnd(bytes.data(), bytes.size());
        if (first == nullptr) {
            AppendToPending(bytes); // still inside one line
            return true;
        }
        const auto firstEnd = static_cast<std::size_t>(first - bytes.data());
        const std::size_t lastEnd = bytes.find_last_of("\r\n");
        std::size_t end = head + lastEnd + 1;
        if (pendingCut_) {
            // The line that ends here is longer than the head kept of it:
            // drop the rest of it, keeping its ending.
            std::memmove(buffer + head, buffer + head + firstEnd, end - head - firstEnd);
            end -= firstEnd;
        }
        batch.size_ = end;
        pending_.clear();
        hasPending_ = false;
        pendingCut_ = false;
        // A CR that ends the read may be the first half of a CR LF.
        skipLf_ = bytes[lastEnd] == '\r' && lastEnd + 1 == bytes.size();
        if (lastEnd + 1 < bytes.size()) {
            AppendToPending(bytes.substr(lastEnd + 1));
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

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

std::uint64_t CountLines(std::string_view text) noexcept
{
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t count = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: a line end (an LF, or a CR not followed by
    // an LF) compares as -1, subtracted into per-byte counters that are
    // summed before they can overflow.  Each block looks one byte past its
    // end for the LF after a CR.
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    while (i + 17 <= n) {
        __m128i counters = _mm_setzero_si128();
        for (int k = 0; k < 255 && i + 17 <= n; ++k, i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
            const __m128i isCr = _mm_cmpeq_epi8(bytes, cr);
            const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), isCr);
            const __m128i crLf = _mm_and_si128(isCr, _mm_cmpeq_epi8(next, lf));
            counters = _mm_sub_epi8(counters, _mm_andnot_si128(crLf, ends));
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums))
            + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    }
#endif
    for (; i < n; ++i) {
        count += p[i] == '\n' || (p[i] == '\r' && (i + 1 == n || p[i + 1] != '\n')) ? 1U : 0U;
    }
    return count + (n > 0 && p[n - 1] != '\n' && p[n - 1] != '\r' ? 1U : 0U);
}

std::uint64_t LineBatch::lines() const noexcept
{
    if (!counted_) {
        lines_ = CountLines(text());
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

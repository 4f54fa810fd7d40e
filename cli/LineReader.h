// Reading input lines as bytes, in batches, with bounded memory.
//
// A line ends at LF; a CR just before the LF belongs to the ending (CRLF),
// any other CR is an ordinary byte, and the last line may lack its LF.  Only
// the first 255 bytes of a line are ever judged, so a line that spans
// reads is kept to its first 256 bytes (enough to tell a CRLF ending from a
// long line): a 100 MB line costs no more memory than a short one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cli {

// Longest line head kept across reads.
constexpr std::size_t kLineHeadMax = 256;

// An input named on the command line: a file, or "-" for standard input.
// A directory is refused (EISDIR) rather than read as empty.
class InputFile {
public:
    explicit InputFile(const std::string& path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    int fd() const noexcept { return fd_; }
    int error() const noexcept { return error_; } // errno of the opening, or 0
    bool isStdin() const noexcept { return isStdin_; }

private:
    bool isStdin_;
    int fd_ = -1;
    int error_ = 0;
};

// Complete lines, each ending in '\n' (its CR, if any, still in place).
// Its buffer is kept from batch to batch.
class LineBatch {
public:
    std::string_view text() const noexcept { return {data_.get(), size_}; }
    // Counted when first asked, by whichever thread needs it.
    std::uint64_t lines() const noexcept;

private:
    friend class LineReader;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    mutable std::uint64_t lines_ = 0;
    mutable bool counted_ = false;
};

class LineReader {
public:
    // Reads from an open descriptor; blockSize is the size of each read.
    explicit LineReader(int fd, std::size_t blockSize = std::size_t{128} << 10);

    // Reads once and fills the batch with the lines that read completed:
    // none when it ended inside a line, so that a caller facing a slow
    // writer can deliver what it has before the next read waits.  Returns
    // false at the end of input or on a read error (then Error() gives the
    // errno).
    bool Next(LineBatch& batch);
    int Error() const noexcept { return error_; }

private:
    void AppendToPending(std::string_view bytes);

    int fd_;
    std::size_t blockSize_;
    std::string pending_; // head of a line that began in an earlier read
    bool hasPending_ = false;
    bool pendingCut_ = false; // that line is longer than its head
    bool eof_ = false;
    int error_ = 0;
};

// Number of lines in a text: its LF bytes, and one more when the text does
// not end in LF (a last line without its ending).
std::uint64_t CountLines(std::string_view text) noexcept;

// Calls f(begin, end) for each line of a text from byte `from` (the start
// of a line), `end` at its LF or at the end of the text, until f returns
// false.  Returns the offset past the last line handed out.  Finds
// the LF bytes 64 at a time, a line costing a bit of a mask rather than a
// call.
template <class F>
std::size_t ScanLines(std::string_view text, std::size_t from, F&& f)
{
    const char* const base = text.data();
    const std::size_t n = text.size();
    std::size_t start = from;
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const auto mask16 = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf))));
    };
    for (; i + 64 <= n; i += 64) {
        std::uint64_t mask = mask16(i) | mask16(i + 16) << 16 | mask16(i + 32) << 32 | mask16(i + 48) << 48;
        while (mask != 0) {
            const std::size_t newline = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            const bool more = f(base + start, base + newline);
            start = newline + 1;
            if (!more) {
                return start;
            }
            mask &= mask - 1;
        }
    }
#endif
    for (; i < n; ++i) {
        if (base[i] == '\n') {
            const bool more = f(base + start, base + i);
            start = i + 1;
            if (!more) {
                return start;
            }
        }
    }
    if (start < n) {
        f(base + start, base + n);
        start = n;
    }
    return start;
}

// Calls f(content) for each line of a batch, the CR of a CRLF ending removed.
template <class F>
void ForEachLine(std::string_view text, F&& f)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        f(line);
        start = end + 1;
    }
}

} // namespace cli

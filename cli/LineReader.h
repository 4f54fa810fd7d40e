// Reading input lines as bytes, in batches, with bounded memory.
//
// A line ends at LF, at CR, or at CR LF (one ending, not two): cheque
// readers on a serial line often end each band with CR alone.  The last
// line may lack its ending.  Only the first 255 bytes of a line are ever
// judged, so a line that spans reads is kept to its first 256 bytes: a
// 100 MB line costs no more memory than a short one.
//
// Batches never split a CR LF: the text of a batch ends at a line end, and
// an LF that completes a CR in the previous batch is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

// Complete lines, each ending in LF, CR or CR LF.  Its buffer is kept from
// batch to batch.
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
    // none when it ended inside a line or was interrupted by a signal, so
    // that a caller facing a slow writer can deliver what it has (or stop)
    // before the next read waits.  Returns false at the end of input or on
    // a read error (then Error() gives the errno).
    bool Next(LineBatch& batch);
    int Error() const noexcept { return error_; }

private:
    void AppendToPending(std::string_view bytes);

    int fd_;
    std::size_t blockSize_;
    std::string pending_; // head of a line that began in an earlier read
    bool hasPending_ = false;
    bool pendingCut_ = false; // that line is longer than its head
    bool skipLf_ = false;     // the last read ended with a CR: an LF next is its pair
    bool eof_ = false;
    int error_ = 0;
};

// Where the first line end (CR or LF) lies in p[0, n), or nullptr.
inline const char* FindLineEnd(const char* p, std::size_t n) noexcept
{
    // In pieces, so that a text with one kind of ending only is not scanned
    // far past the first end for the other kind.
    constexpr std::size_t kPiece = 4096;
    for (std::size_t at = 0; at < n; at += kPiece) {
        const std::size_t len = n - at < kPiece ? n - at : kPiece;
        const auto* lf = static_cast<const char*>(std::memchr(p + at, '\n', len));
        const std::size_t upTo = lf != nullptr ? static_cast<std::size_t>(lf - (p + at)) : len;
        if (const auto* cr = static_cast<const char*>(std::memchr(p + at, '\r', upTo))) {
            return cr;
        }
        if (lf != nullptr) {
            return lf;
        }
    }
    return nullptr;
}

// Number of lines in a text: its line ends (a CR LF counting once), and one
// more when the text does not end in one (a last line without its ending).
std::uint64_t CountLines(std::string_view text) noexcept;

// Calls f(begin, end) for each line of a text from byte `from` (the start
// of a line, or the LF of a CR LF whose CR ended the line before), `end` at
// its line end or at the end of the text, until f returns false.  Returns
// the offset past the last line handed out.  Finds the CR and LF bytes 64
// at a time, a line costing a bit of a mask rather than a call.
template <class F>
std::size_t ScanLines(std::string_view text, std::size_t from, F&& f)
{
    const char* const base = text.data();
    const std::size_t n = text.size();
    std::size_t start = from;
    std::size_t i = from;
    // An LF just after a CR completes the ending the CR began.
    const auto pairedLf = [base](std::size_t at) { return base[at] == '\n' && at > 0 && base[at - 1] == '\r'; };
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const auto mask16 = [&](std::size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + at));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr));
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(ends)));
    };
    for (; i + 64 <= n; i += 64) {
        std::uint64_t mask = mask16(i) | mask16(i + 16) << 16 | mask16(i + 32) << 32 | mask16(i + 48) << 48;
        while (mask != 0) {
            const std::size_t lineEnd = i + static_cast<std::size_t>(__builtin_ctzll(mask));
            mask &= mask - 1;
            if (pairedLf(lineEnd)) {
                start = lineEnd + 1;
                continue;
            }
            const bool more = f(base + start, base + lineEnd);
            start = lineEnd + 1;
            if (!more) {
                return start;
            }
        }
    }
#endif
    for (; i < n; ++i) {
        if (base[i] == '\n' || base[i] == '\r') {
            if (pairedLf(i)) {
                start = i + 1;
                continue;
            }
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

// Calls f(content) for each line of a text, its ending removed.
template <class F>
void ForEachLine(std::string_view text, F&& f)
{
    ScanLines(text, 0, [&f](const char* begin, const char* end) {
        f(std::string_view(begin, static_cast<std::size_t>(end - begin)));
        return true;
    });
}

} // namespace cli

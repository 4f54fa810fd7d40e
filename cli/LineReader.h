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

private:
    friend class LineReader;
    std::unique_ptr<char[]> data_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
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
    // The size of the reads from now on.
    void SetBlockSize(std::size_t blockSize) noexcept { blockSize_ = blockSize; }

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

} // namespace cli

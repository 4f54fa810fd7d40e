// Finding where the lines of a text end, 64 bytes at a time.
//
// A line ends at LF, at CR, or at CR LF (one ending, not two).  For each
// 64-byte block of a text one mask marks the byte that ends each line: the
// LF, the lone CR, or the CR of a CR LF (its LF left unmarked), bit i for
// the block's byte i.  The masks are made with the widest vector
// instructions the processor has, chosen once at run time (AVX-512, AVX2,
// SSE2), or eight bytes at a time in plain integers; every way gives the
// same masks.
//
// Made once for a batch of lines, the masks give both its number of lines
// (their bits counted) and each line, without a second look for the ends.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace cli {

// One way of making the masks: fills masks[0, blocks) for the 64-byte
// blocks of p, `crBefore` telling whether the byte before p is a CR (and
// left telling whether the last byte is one).  Returns how many bits it set.
using LineEndMasks = std::size_t (*)(const char* p, std::size_t blocks, std::uint64_t* masks, bool& crBefore);

struct LineEndWay {
    const char* name;
    LineEndMasks masks;
    bool available; // whether this processor can run it
};

// Every way, the portable one first.
std::span<const LineEndWay> LineEndWays() noexcept;
// The fastest way this processor can run.
LineEndMasks BestLineEndMasks() noexcept;

// The line ends of a text, found once.
class LineEnds {
public:
    // Marks the ends of `text` (one mask per block begun) and counts its
    // lines: its ends, and one more when the text does not end at one (a
    // last line without its ending).  `way` is for tests.
    void Find(std::string_view text, LineEndMasks way = BestLineEndMasks());
    // Room for the masks of a text of up to `bytes` bytes, so that Find
    // allocates nothing for one that long.
    void Reserve(std::size_t bytes) { masks_.reserve((bytes + 63) / 64); }
    std::uint64_t Lines() const noexcept { return lines_; }

    // Calls f(begin, end) for each line from byte `from` (the start of a
    // line), `end` at its ending or at the end of the text, until f returns
    // false.  Returns the offset past the last line handed out, its whole
    // ending (a CR LF's LF too) included.
    template <class F>
    std::size_t Each(std::size_t from, F&& f) const
    {
        const char* const p = text_.data();
        const std::size_t n = text_.size();
        std::size_t start = from;
        for (std::size_t b = from / 64; b < masks_.size(); ++b) {
            std::uint64_t m = masks_[b];
            if (b == from / 64) {
                m &= ~std::uint64_t{0} << (from % 64);
            }
            for (; m != 0; m &= m - 1) {
                const std::size_t end = 64 * b + static_cast<std::size_t>(std::countr_zero(m));
                const bool more = f(p + start, p + end);
                // The LF of a CR LF is passed over with its CR.
                start = end + 1 + static_cast<std::size_t>(p[end] == '\r' && end + 1 < n && p[end + 1] == '\n');
                if (!more) {
                    return start;
                }
            }
        }
        if (start < n) {
            f(p + start, p + n);
            start = n;
        }
        return start;
    }

private:
    std::string_view text_;
    std::vector<std::uint64_t> masks_;
    std::uint64_t lines_ = 0;
};

} // namespace cli

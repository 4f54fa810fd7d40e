#include "LineEnds.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CLI_X86 1
#endif

namespace cli {
namespace {

// How far ahead of the block being read the next bytes are asked for.  A
// freshly mapped file comes from memory page by page, and the processor's
// own prefetching stops at each page's end; asked ahead, the next page is
// on its way while this one is read (about a tenth less processor time for
// full rows on a 2-core Xeon virtual machine).
constexpr std::size_t kAhead = 2048;

// The ends of one block from its LF and CR bytes: every CR, and every LF
// but one right after a CR.
inline std::uint64_t Fold(std::uint64_t lf, std::uint64_t cr, bool& crBefore) noexcept
{
    const std::uint64_t ends = cr | (lf & ~((cr << 1) | static_cast<std::uint64_t>(crBefore)));
    crBefore = (cr >> 63) != 0;
    return ends;
}

// A byte is zero exactly when its high bit comes out set: its low seven
// bits added to 0x7F carry into the high bit unless they are all zero.
inline std::uint64_t ZeroBytes(std::uint64_t x) noexcept
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x | low7);
}

// The high bit of each byte gathered into eight bits, byte i's as bit i:
// byte i's bit moves to bit 56 + i, and no two of the products meet.
inline std::uint64_t Gather(std::uint64_t highBits) noexcept
{
    return ((highBits >> 7) * 0x0102040810204080ULL) >> 56;
}

std::size_t MasksPortable(const char* p, std::size_t blocks, std::uint64_t* masks, bool& crBefore)
{
    constexpr std::uint64_t kLf = 0x0A0A0A0A0A0A0A0AULL, kCr = 0x0D0D0D0D0D0D0D0DULL;
    std::size_t count = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t lf = 0, cr = 0;
        __builtin_prefetch(p + 64 * b + kAhead);
        for (unsigned k = 0; k < 8; ++k) {
            std::uint64_t w;
            std::memcpy(&w, p + 64 * b + 8 * k, 8);
            if constexpr (std::endian::native == std::endian::big) {
                w = __builtin_bswap64(w);
            }
            lf |= Gather(ZeroBytes(w ^ kLf)) << (8 * k);
            cr |= Gather(ZeroBytes(w ^ kCr)) << (8 * k);
        }
        masks[b] = Fold(lf, cr, crBefore);
        count += static_cast<std::size_t>(std::popcount(masks[b]));
    }
    return count;
}

#ifdef CLI_X86
__attribute__((target("sse2,popcnt"))) std::size_t MasksSse2(const char* p, std::size_t blocks,
                                                              std::uint64_t* masks, bool& crBefore)
{
    const __m128i kLf = _mm_set1_epi8('\n'), kCr = _mm_set1_epi8('\r');
    std::size_t count = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t lf = 0, cr = 0;
        _mm_prefetch(p + 64 * b + kAhead, _MM_HINT_T0);
        for (unsigned k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64 * b + 16 * k));
            lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kLf)))} << (16 * k);
            cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, kCr)))} << (16 * k);
        }
        masks[b] = Fold(lf, cr, crBefore);
        count += static_cast<std::size_t>(std::popcount(masks[b]));
    }
    return count;
}

__attribute__((target("avx2"))) inline std::uint64_t Bits(__m256i eq) noexcept
{
    return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(eq))};
}

__attribute__((target("avx2,popcnt"))) std::size_t MasksAvx2(const char* p, std::size_t blocks, std::uint64_t* masks,
                                                              bool& crBefore)
{
    const __m256i kLf = _mm256_set1_epi8('\n'), kCr = _mm256_set1_epi8('\r');
    std::size_t count = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        _mm_prefetch(p + 64 * b + kAhead, _MM_HINT_T0);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * b));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * b + 32));
        const std::uint64_t lf = Bits(_mm256_cmpeq_epi8(lo, kLf)) | Bits(_mm256_cmpeq_epi8(hi, kLf)) << 32;
        const std::uint64_t cr = Bits(_mm256_cmpeq_epi8(lo, kCr)) | Bits(_mm256_cmpeq_epi8(hi, kCr)) << 32;
        masks[b] = Fold(lf, cr, crBefore);
        count += static_cast<std::size_t>(std::popcount(masks[b]));
    }
    return count;
}

__attribute__((target("avx512f,avx512bw,popcnt"))) std::size_t MasksAvx512(const char* p, std::size_t blocks,
                                                                            std::uint64_t* masks, bool& crBefore)
{
    const __m512i kLf = _mm512_set1_epi8('\n'), kCr = _mm512_set1_epi8('\r');
    std::size_t count = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        _mm_prefetch(p + 64 * b + kAhead, _MM_HINT_T0);
        const __m512i v = _mm512_loadu_si512(p + 64 * b);
        masks[b] = Fold(_mm512_cmpeq_epi8_mask(v, kLf), _mm512_cmpeq_epi8_mask(v, kCr), crBefore);
        count += static_cast<std::size_t>(std::popcount(masks[b]));
    }
    return count;
}
#endif

std::array<LineEndWay, 4> Ways() noexcept
{
#ifdef CLI_X86
    __builtin_cpu_init();
    const bool popcnt = __builtin_cpu_supports("popcnt") != 0;
    return {{
        {"portable", MasksPortable, true},
        {"sse2", MasksSse2, popcnt && __builtin_cpu_supports("sse2") != 0},
        {"avx2", MasksAvx2, popcnt && __builtin_cpu_supports("avx2") != 0},
        {"avx512bw", MasksAvx512,
         popcnt && __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0},
    }};
#else
    return {{{"portable", MasksPortable, true}, {"sse2", MasksPortable, false}, {"avx2", MasksPortable, false},
             {"avx512bw", MasksPortable, false}}};
#endif
}

} // namespace

std::span<const LineEndWay> LineEndWays() noexcept
{
    static const auto ways = Ways();
    return ways;
}

LineEndMasks BestLineEndMasks() noexcept
{
    static const LineEndMasks best = [] {
        LineEndMasks way = MasksPortable;
        for (const LineEndWay& w : LineEndWays()) {
            if (w.available) {
                way = w.masks;
            }
        }
        return way;
    }();
    return best;
}

void LineEnds::Find(std::string_view text, LineEndMasks way)
{
    text_ = text;
    const std::size_t n = text.size();
    const std::size_t full = n / 64;
    masks_.resize((n + 63) / 64);
    bool crBefore = false;
    std::size_t ends = way(text.data(), full, masks_.data(), crBefore);
    if (n % 64 != 0) {
        // The last bytes, padded with zeros: a zero is no line end.
        std::array<char, 64> tail{};
        std::memcpy(tail.data(), text.data() + 64 * full, n % 64);
        ends += way(tail.data(), 1, masks_.data() + full, crBefore);
    }
    lines_ = ends + static_cast<std::uint64_t>(n > 0 && text[n - 1] != '\n' && text[n - 1] != '\r');
}

} // namespace cli

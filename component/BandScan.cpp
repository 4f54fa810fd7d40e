// The one-pass reading of a band text.
//
// Every way counts the digit characters of the text's first 255 bytes and,
// when there are exactly 30, keeps them and weighs them for the three check
// digits.  The SSSE3 way finds the digits sixteen bytes at a time, packs the
// 30 digits with byte shuffles and sums each check digit's span with one
// instruction per half vector.  (An AVX-512 way with one masked load and
// bit deposits was tried: on a Rocket Lake Xeon it ran slower than this.)
#include "BandScan.h"
#include "ShortText.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CMC7_SSSE3_WAY 1
#define CMC7_SSSE3 __attribute__((target("ssse3,popcnt")))
#elif defined(__wasm_simd128__) && defined(__SSSE3__)
// WebAssembly with SIMD: Emscripten carries the SSSE3 intrinsics over to it.
#include <tmmintrin.h>
#define CMC7_SSSE3_WAY 1
#define CMC7_SSSE3
#endif

namespace cmc7_detail {
namespace {

// Fills the check digits of a reading whose 30 digits are in place, given
// the modulus-10 check digit of each span in kCheckDigits order.  Written
// out, branch-free: it runs once for every 30-digit line of a batch.
inline void Finish(TCMC7::Leitura& r, const std::array<char, 3>& expected) noexcept
{
    constexpr auto c = kCheckDigits;
    const std::array<char, 3> found = {r.Banda[c[0].at - 1u], r.Banda[c[1].at - 1u], r.Banda[c[2].at - 1u]};
    r.Verificadores = {{{c[0].at, found[0], expected[0]}, {c[1].at, found[1], expected[1]},
                        {c[2].at, found[2], expected[2]}}};
    r.Valida = static_cast<bool>(static_cast<int>(found[0] == expected[0]) & static_cast<int>(found[1] == expected[1])
                                 & static_cast<int>(found[2] == expected[2]));
}

TCMC7::Leitura ReadBandPortable(std::string_view text) noexcept
{
    TCMC7::Leitura r;
    const DigitString d(text);
    r.Digitos = d.view().size();
    if (!d.isBand()) {
        return r;
    }
    std::memcpy(r.Banda.data(), d.view().data(), TCMC7::BandDigits);
    std::array<char, 3> expected{};
    for (std::size_t k = 0; k < kCheckDigits.size(); ++k) {
        expected[k] = Modulo10(d.positions(kCheckDigits[k].first, kCheckDigits[k].last));
    }
    Finish(r, expected);
    return r;
}

#ifdef CMC7_SSSE3_WAY

// For each 8-bit mask, the shuffle that packs the bytes it marks to the
// front of an 8-byte group (0x80, "no byte", after them).
struct PackTable {
    std::array<std::uint64_t, 256> order{};
    constexpr PackTable()
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            std::uint64_t o = 0x8080808080808080ULL;
            unsigned k = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((mask >> bit) & 1u) {
                    o &= ~(0xFFULL << (8 * k));
                    o |= static_cast<std::uint64_t>(bit) << (8 * k);
                    ++k;
                }
            }
            order[mask] = o;
        }
    }
};
constexpr PackTable kPack{};

// Shuffles that move sixteen bytes `at` places up: the window of 16 bytes
// that starts 32 - at bytes in gives the lower half of a 32-byte line, the
// window 48 - at bytes in its upper half ("no byte" 0x80 outside).
struct SlideTable {
    std::array<std::uint8_t, 64> index{};
    constexpr SlideTable()
    {
        for (unsigned i = 0; i < 64; ++i) {
            index[i] = i >= 32 && i < 48 ? static_cast<std::uint8_t>(i - 32) : 0x80;
        }
    }
};
constexpr SlideTable kSlide{};

// ORs `packed` (at most 8 bytes, zeros after them) into the 32-byte line
// lo:hi from byte `at` on.  The 30 digits are gathered in registers: bytes
// written to memory in pieces and read back whole would stall the
// processor's store forwarding.
CMC7_SSSE3 inline void Place(__m128i packed, unsigned at, __m128i& lo, __m128i& hi) noexcept
{
    const auto* slide = kSlide.index.data();
    lo = _mm_or_si128(lo, _mm_shuffle_epi8(packed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide + 32 - at))));
    hi = _mm_or_si128(hi, _mm_shuffle_epi8(packed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide + 48 - at))));
}

// The bytes of an 8-byte group that `mask` marks, packed to its front.
CMC7_SSSE3 inline __m128i Pack(__m128i group, unsigned mask) noexcept
{
    return _mm_shuffle_epi8(group, _mm_set_epi64x(static_cast<long long>(0x8080808080808080ULL),
                                                  static_cast<long long>(kPack.order[mask])));
}

// Band positions (from 1) as bits, and as a byte mask over the 32-byte line.
constexpr std::array<std::uint8_t, 32> ByteMask(std::uint64_t positions)
{
    std::array<std::uint8_t, 32> m{};
    for (unsigned p = 0; p < 32; ++p) {
        m[p] = (positions >> p) & 1u ? 0xFF : 0;
    }
    return m;
}
constexpr std::uint64_t Span(const CheckDigitSpan& c)
{
    std::uint64_t bits = 0;
    for (unsigned p = c.first; p <= c.last; ++p) {
        bits |= 1ULL << (p - 1);
    }
    return bits;
}
// Each span's digits are weighed 2, 1, 2, ... from its last one.
constexpr std::uint64_t WeighedTwo()
{
    std::uint64_t bits = 0;
    for (const CheckDigitSpan& c : kCheckDigits) {
        for (unsigned p = c.last; p >= c.first && p <= c.last; p -= 2) {
            bits |= 1ULL << (p - 1);
        }
    }
    return bits;
}
constexpr std::uint64_t kSpan8 = Span(kCheckDigits[0]);
constexpr std::uint64_t kSpan19 = Span(kCheckDigits[1]);
constexpr std::uint64_t kSpan30 = Span(kCheckDigits[2]);
constexpr auto kTwoBytes = ByteMask(WeighedTwo());
// The sums are taken eight bytes at a time: the lower half of the line
// holds the span of position 19 in its first eight bytes and the start of
// that of position 8 in the next eight; the upper half holds the rest of
// the span of 8 in its first eight bytes and the span of 30 across both.
static_assert(kSpan19 >> 8 == 0 && (kSpan8 & 0xFF) == 0 && kSpan8 >> 24 == 0 && kSpan30 >> 32 == 0
              && (kSpan30 & 0xFFFF) == 0);
constexpr auto kLowSpans = ByteMask(kSpan19 | kSpan8);
constexpr auto kHighSpan8 = ByteMask(kSpan8);
constexpr auto kHighSpan30 = ByteMask(kSpan30);

// The check digit of each possible sum (a span sums to at most 10 x 9).
struct CheckTable {
    std::array<char, 128> of{};
    constexpr CheckTable()
    {
        for (int sum = 0; sum < 128; ++sum) {
            of[static_cast<std::size_t>(sum)] = static_cast<char>('0' + (sum % 10 == 0 ? 0 : 10 - sum % 10));
        }
    }
};
constexpr CheckTable kCheckOf{};

CMC7_SSSE3 inline __m128i Half(const std::array<std::uint8_t, 32>& m, std::size_t half) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data() + 16 * half));
}

// Stores the 30 digits of lo:hi and their check digits into the reading.
CMC7_SSSE3 inline void FinishLine(TCMC7::Leitura& r, __m128i lo, __m128i hi) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Banda.data()), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Banda.data() + 14), _mm_alignr_epi8(hi, lo, 14));

    // Each digit's share of the sums: its value at weight 1, or twice it
    // folded (2v, less 9 from 5 up) at weight 2.
    const auto share = [](__m128i digits, __m128i two) CMC7_SSSE3 {
        const __m128i v = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
        const __m128i doubled = _mm_sub_epi8(_mm_add_epi8(v, v),
                                             _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(4)), _mm_set1_epi8(9)));
        return _mm_or_si128(_mm_and_si128(two, doubled), _mm_andnot_si128(two, v));
    };
    const __m128i low = share(lo, Half(kTwoBytes, 0));
    const __m128i high = share(hi, Half(kTwoBytes, 1));
    const __m128i zero = _mm_setzero_si128();
    const __m128i sumLow = _mm_sad_epu8(_mm_and_si128(low, Half(kLowSpans, 0)), zero);
    const __m128i sum8 = _mm_sad_epu8(_mm_and_si128(high, Half(kHighSpan8, 1)), zero);
    const __m128i sum30 = _mm_sad_epu8(_mm_and_si128(high, Half(kHighSpan30, 1)), zero);
    const int s19 = _mm_cvtsi128_si32(sumLow);
    const int s8 = _mm_extract_epi16(sumLow, 4) + _mm_cvtsi128_si32(sum8);
    const int s30 = _mm_cvtsi128_si32(sum30) + _mm_extract_epi16(sum30, 4);
    Finish(r, {kCheckOf.of[static_cast<std::size_t>(s8)], kCheckOf.of[static_cast<std::size_t>(s19)],
               kCheckOf.of[static_cast<std::size_t>(s30)]});
}

// Which of 16 bytes are "0".."9".
CMC7_SSSE3 inline unsigned DigitMask(__m128i bytes) noexcept
{
    const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    return static_cast<unsigned>(_mm_movemask_epi8(isDigit));
}

CMC7_SSSE3 TCMC7::Leitura ReadBandSsse3(std::string_view text) noexcept
{
    text = ShortText(text);
    TCMC7::Leitura r;
    const char* bytes = text.data();
    const std::size_t n = text.size();

    // Pass 1: where the digits are, sixteen bytes at a time, and how many
    // come before each block.  A short text is copied out; the last part of
    // a longer one is read as its last sixteen bytes, the ones already seen
    // masked off.
    constexpr std::size_t kBlocks = (TCMC7::ShortTextMax + 15) / 16;
    // Left uninitialised: only the first `blocks` entries are read.
    std::array<const char*, kBlocks> start;
    std::array<unsigned, kBlocks> mask;
    std::array<unsigned, kBlocks> before;
    std::size_t blocks = 0;
    unsigned count = 0;
    alignas(16) std::array<char, 16> small{};
    const auto scan = [&](const char* at, unsigned keep) CMC7_SSSE3 {
        start[blocks] = at;
        mask[blocks] = DigitMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))) & keep;
        before[blocks] = count;
        count += static_cast<unsigned>(std::popcount(mask[blocks]));
        ++blocks;
    };
    if (n < 16) {
        if (n > 0) {
            std::memcpy(small.data(), bytes, n);
        }
        scan(small.data(), (1u << n) - 1u);
    } else {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            scan(bytes + i, 0xFFFFu);
        }
        if (i < n) {
            scan(bytes + n - 16, 0xFFFFu & ~((1u << (16 - (n - i))) - 1u));
        }
    }
    r.Digitos = count;
    if (count != TCMC7::BandDigits) {
        return r;
    }

    // Pass 2: the 30 digits gathered into lo:hi, each group of eight bytes
    // at a place already known, so the groups do not wait on each other.
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    for (std::size_t b = 0; b < blocks; ++b) {
        if (mask[b] == 0) {
            continue;
        }
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start[b]));
        const unsigned low = mask[b] & 0xFFu;
        Place(Pack(block, low), before[b], lo, hi);
        Place(Pack(_mm_srli_si128(block, 8), mask[b] >> 8), before[b] + static_cast<unsigned>(std::popcount(low)),
              lo, hi);
    }
    FinishLine(r, lo, hi);
    return r;
}

std::array<ReadingWay, 2> AvailableWays() noexcept
{
    return {{
        {"portable", ReadBandPortable, true},
#if defined(__x86_64__) || defined(__i386__)
        {"ssse3", ReadBandSsse3, __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt")},
#else
        {"ssse3", ReadBandSsse3, true}, // compiled in only where SIMD is
#endif
    }};
}

#else

std::array<ReadingWay, 1> AvailableWays() noexcept
{
    return {{{"portable", ReadBandPortable, true}}};
}

#endif

} // namespace

std::span<const ReadingWay> ReadingWays() noexcept
{
    static const auto ways = AvailableWays();
    return ways;
}

const ReadingWay& BestReadingWay() noexcept
{
    static const ReadingWay& best = []() -> const ReadingWay& {
        const auto ways = ReadingWays();
        for (std::size_t k = ways.size(); k-- > 1;) {
            if (ways[k].available) {
                return ways[k];
            }
        }
        return ways[0];
    }();
    return best;
}

} // namespace cmc7_detail

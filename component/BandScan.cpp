// The one-pass reading of a band text.
//
// Both ways count the digit characters of the text's first 255 bytes and,
// when there are exactly 30, keep them and weigh them for the three check
// digits.  The vector way finds the digits sixteen bytes at a time, packs
// the 30 digits with byte shuffles and sums each check digit's span with one
// instruction per half vector.
#include "BandScan.h"
#include "ShortText.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CMC7_X86 1
#endif

namespace cmc7_detail {
namespace {

// Fills the check digits of a reading whose 30 digits are in place, given
// the modulus-10 check digit of each span in kCheckDigits order.
void Finish(TCMC7::Leitura& r, const std::array<char, 3>& expected) noexcept
{
    r.Valida = true;
    for (std::size_t k = 0; k < kCheckDigits.size(); ++k) {
        TCMC7::Verificador& v = r.Verificadores[k];
        v.Posicao = kCheckDigits[k].at;
        v.Lido = r.Banda[kCheckDigits[k].at - 1u];
        v.Calculado = expected[k];
        r.Valida = r.Valida && v.Certo();
    }
}

} // namespace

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

#ifdef CMC7_X86

namespace {

// For each 8-bit mask, the shuffle that packs the bytes it marks to the
// front of an 8-byte group.
struct PackTable {
    std::array<std::array<std::uint8_t, 8>, 256> order{};
    constexpr PackTable()
    {
        for (unsigned mask = 0; mask < 256; ++mask) {
            unsigned k = 0;
            for (unsigned bit = 0; bit < 8; ++bit) {
                if ((mask >> bit) & 1u) {
                    order[mask][k++] = static_cast<std::uint8_t>(bit);
                }
            }
            for (; k < 8; ++k) {
                order[mask][k] = 0x80; // gives a zero byte
            }
        }
    }
};
constexpr PackTable kPack{};

// Which of 16 bytes are "0".."9".
__attribute__((target("ssse3,popcnt"))) inline unsigned DigitMask(__m128i bytes) noexcept
{
    const __m128i value = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(value, _mm_set1_epi8(9)), value);
    return static_cast<unsigned>(_mm_movemask_epi8(isDigit));
}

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

// ORs the bytes of one 8-byte group that `mask` marks into the 32-byte
// line lo:hi, starting at byte `at`; returns how many there were.  Kept in
// registers: bytes written to memory in pieces and read back whole would
// stall the processor's store forwarding.
__attribute__((target("ssse3,popcnt"))) inline unsigned Place(__m128i group, unsigned mask, unsigned at,
                                                                __m128i& lo, __m128i& hi) noexcept
{
    std::uint64_t order = 0;
    std::memcpy(&order, kPack.order[mask].data(), 8);
    const __m128i packed = _mm_shuffle_epi8(
        group, _mm_set_epi64x(static_cast<long long>(0x8080808080808080ULL), static_cast<long long>(order)));
    const auto* slide = kSlide.index.data();
    lo = _mm_or_si128(lo, _mm_shuffle_epi8(packed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide + 32 - at))));
    hi = _mm_or_si128(hi, _mm_shuffle_epi8(packed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide + 48 - at))));
    return static_cast<unsigned>(_mm_popcnt_u32(mask));
}

// Byte masks of the band positions, counted from 0 in two 16-byte halves:
// each check digit's span, and the positions weighed 2 (every other one
// from the last of each span).
constexpr std::array<std::uint8_t, 32> Span(unsigned first, unsigned last)
{
    std::array<std::uint8_t, 32> m{};
    for (unsigned p = first; p <= last; ++p) {
        m[p - 1] = 0xFF;
    }
    return m;
}
constexpr std::array<std::uint8_t, 32> WeighedTwo()
{
    std::array<std::uint8_t, 32> m{};
    for (const CheckDigitSpan& s : kCheckDigits) {
        for (unsigned p = s.last; p >= s.first && p <= s.last; p -= 2) {
            m[p - 1] = 0xFF;
        }
    }
    return m;
}
constexpr auto kSpan8 = Span(9, 18);
constexpr auto kSpan19 = Span(1, 7);
constexpr auto kSpan30 = Span(20, 29);
constexpr auto kTwo = WeighedTwo();

__attribute__((target("ssse3,popcnt"))) inline __m128i Load(const std::array<std::uint8_t, 32>& m, std::size_t half) noexcept
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m.data() + 16 * half));
}

// Sum of the 16 bytes, taken in two 8-byte halves.
__attribute__((target("ssse3,popcnt"))) inline int Sum(__m128i bytes) noexcept
{
    const __m128i s = _mm_sad_epu8(bytes, _mm_setzero_si128());
    return _mm_cvtsi128_si32(s) + _mm_extract_epi16(s, 4);
}

inline char CheckOf(int sum) noexcept
{
    const int r = sum % 10;
    return static_cast<char>('0' + (r == 0 ? 0 : 10 - r));
}

} // namespace

__attribute__((target("ssse3,popcnt"))) TCMC7::Leitura ReadBandVector(std::string_view text) noexcept
{
    text = ShortText(text);
    TCMC7::Leitura r;
    const char* bytes = text.data();
    const std::size_t n = text.size();

    // Pass 1: where the digits are, sixteen bytes at a time.  A short text
    // is copied out; the last part of a longer one is read as its last
    // sixteen bytes, the ones already seen masked off.
    constexpr std::size_t kBlocks = (TCMC7::ShortTextMax + 15) / 16;
    // Left uninitialised: only the first `blocks` entries are read.
    std::array<const char*, kBlocks> start;
    std::array<unsigned, kBlocks> mask;
    std::size_t blocks = 0;
    std::size_t count = 0;
    alignas(16) std::array<char, 16> small{};
    if (n < 16) {
        if (n > 0) {
            std::memcpy(small.data(), bytes, n);
        }
        start[0] = small.data();
        mask[0] = DigitMask(_mm_load_si128(reinterpret_cast<const __m128i*>(small.data()))) & ((1u << n) - 1u);
        count = static_cast<std::size_t>(_mm_popcnt_u32(mask[0]));
        blocks = 1;
    } else {
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16, ++blocks) {
            start[blocks] = bytes + i;
            mask[blocks] = DigitMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)));
            count += static_cast<std::size_t>(_mm_popcnt_u32(mask[blocks]));
        }
        if (i < n) {
            const std::size_t seen = 16 - (n - i);
            start[blocks] = bytes + n - 16;
            mask[blocks] = DigitMask(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n - 16)))
                         & ~((1u << seen) - 1u);
            count += static_cast<std::size_t>(_mm_popcnt_u32(mask[blocks]));
            ++blocks;
        }
    }
    r.Digitos = count;
    if (count != TCMC7::BandDigits) {
        return r;
    }

    // Pass 2: the 30 digits packed together into lo:hi.
    __m128i lo = _mm_setzero_si128();
    __m128i hi = _mm_setzero_si128();
    unsigned at = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
        if (mask[b] == 0) {
            continue;
        }
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(start[b]));
        at += Place(block, mask[b] & 0xFFu, at, lo, hi);
        at += Place(_mm_srli_si128(block, 8), mask[b] >> 8, at, lo, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Banda.data()), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Banda.data() + 14), _mm_alignr_epi8(hi, lo, 14));

    // Each digit's share of the sums: its value at weight 1, or twice it
    // folded (2v, less 9 from 5 up) at weight 2.
    const auto share = [](__m128i digits, __m128i two) __attribute__((target("ssse3,popcnt"))) {
        const __m128i v = _mm_sub_epi8(digits, _mm_set1_epi8('0'));
        const __m128i doubled = _mm_sub_epi8(_mm_add_epi8(v, v),
                                             _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8(4)), _mm_set1_epi8(9)));
        return _mm_or_si128(_mm_and_si128(two, doubled), _mm_andnot_si128(two, v));
    };
    lo = share(lo, Load(kTwo, 0));
    hi = share(hi, Load(kTwo, 1));
    const std::array<const std::array<std::uint8_t, 32>*, 3> spans = {&kSpan8, &kSpan19, &kSpan30};
    std::array<char, 3> expected{};
    for (std::size_t k = 0; k < 3; ++k) {
        expected[k] = CheckOf(Sum(_mm_and_si128(lo, Load(*spans[k], 0))) + Sum(_mm_and_si128(hi, Load(*spans[k], 1))));
    }
    Finish(r, expected);
    return r;
}

bool HasVectorReading() noexcept
{
    return __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
}

#else

TCMC7::Leitura ReadBandVector(std::string_view text) noexcept { return ReadBandPortable(text); }
bool HasVectorReading() noexcept { return false; }

#endif

} // namespace cmc7_detail

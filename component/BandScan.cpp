// The one-pass reading of a band text.
//
// Every way counts the digit characters of the text's first 255 bytes and,
// when there are exactly 30, keeps them and weighs them for the three check
// digits.  The SSSE3 way finds the digits sixteen bytes at a time, packs the
// 30 digits with byte shuffles and sums each check digit's span with one
// instruction per half vector.  The AVX-512 way reads a text of up to 64
// bytes with one masked load, and finds which digit is which by depositing
// the band's layout into the bit mask of the digits (BMI2); longer texts go
// the SSSE3 way.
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

namespace {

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


__attribute__((target("ssse3,popcnt"))) TCMC7::Leitura ReadBandSsse3(std::string_view text) noexcept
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

// The band positions (from 1) as bits of a 30-bit pattern, for depositing
// into the mask of a text's digits.
constexpr std::uint64_t Positions(unsigned first, unsigned last, unsigned step = 1)
{
    std::uint64_t bits = 0;
    for (unsigned p = first; p <= last; p += step) {
        bits |= 1ULL << (p - 1);
    }
    return bits;
}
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

#define CMC7_AVX512 __attribute__((target("avx512f,avx512bw,bmi,bmi2,popcnt")))

// GCC 12's AVX-512 headers start some results from a deliberately
// undefined vector, which its own warning then flags.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

CMC7_AVX512 TCMC7::Leitura ReadBandAvx512(std::string_view text) noexcept
{
    const std::size_t n = text.size();
    if (n > 64) {
        return ReadBandSsse3(text);
    }
    TCMC7::Leitura r;
    // Bytes past the text are neither read nor faulted on.
    const __mmask64 live = _bzhi_u64(~0ULL, static_cast<unsigned>(n));
    const __m512i bytes = _mm512_maskz_loadu_epi8(live, text.data());
    const __m512i value = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    const std::uint64_t digit = _mm512_mask_cmplt_epu8_mask(live, value, _mm512_set1_epi8(10));
    r.Digitos = static_cast<std::size_t>(_mm_popcnt_u64(digit));
    if (r.Digitos != TCMC7::BandDigits) {
        return r;
    }

    // The 30 digits packed, eight bytes at a time, into whole words (read
    // back whole, so that the processor forwards them from its stores).
    alignas(64) std::array<char, 64> copy;
    _mm512_store_si512(copy.data(), bytes);
    std::array<std::uint64_t, 5> packed{};
    unsigned at = 0;
    for (unsigned w = 0; w * 8 < n; ++w) {
        const auto mask = static_cast<unsigned>((digit >> (8 * w)) & 0xFFu);
        std::uint64_t word = 0;
        std::memcpy(&word, copy.data() + 8 * w, 8);
        const std::uint64_t kept = _pext_u64(word, _pdep_u64(mask, 0x0101010101010101ULL) * 0xFF);
        const unsigned shift = 8 * (at % 8);
        packed[at / 8] |= kept << shift;
        if (shift != 0) {
            packed[at / 8 + 1] |= kept >> (64 - shift);
        }
        at += static_cast<unsigned>(_mm_popcnt_u32(mask));
    }
    std::memcpy(r.Banda.data(), packed.data(), TCMC7::BandDigits);

    // Which byte of the text is which band position: the layout deposited
    // into the digits' mask.  Weighed-2 digits count twice, folded.
    const std::uint64_t two = _pdep_u64(Positions(1, 7, 2) | Positions(10, 18, 2) | Positions(21, 29, 2), digit);
    const __m512i doubled = _mm512_add_epi8(value, value);
    const __m512i share = _mm512_mask_blend_epi8(
        two, value, _mm512_mask_sub_epi8(doubled, _mm512_cmpgt_epu8_mask(value, _mm512_set1_epi8(4)), doubled,
                                         _mm512_set1_epi8(9)));
    const auto spanSum = [&](unsigned first, unsigned last) CMC7_AVX512 {
        return _mm512_sad_epu8(_mm512_maskz_mov_epi8(_pdep_u64(Positions(first, last), digit), share),
                               _mm512_setzero_si512());
    };
    // The three sums (each below 2^16) in one reduction.
    const __m512i sums = _mm512_add_epi64(_mm512_add_epi64(spanSum(9, 18), _mm512_slli_epi64(spanSum(1, 7), 16)),
                                          _mm512_slli_epi64(spanSum(20, 29), 32));
    const auto total = static_cast<std::uint64_t>(_mm512_reduce_add_epi64(sums));
    Finish(r, {kCheckOf.of[total & 0x7F], kCheckOf.of[(total >> 16) & 0x7F], kCheckOf.of[(total >> 32) & 0x7F]});
    return r;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

constexpr std::array<ReadingWay, 3> kWays = {{
    {"portable", ReadBandPortable, true},
    {"ssse3", ReadBandSsse3, false},
    {"avx512", ReadBandAvx512, false},
}};

std::array<ReadingWay, 3> AvailableWays() noexcept
{
    std::array<ReadingWay, 3> ways = kWays;
    ways[1].available = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    ways[2].available = ways[1].available && __builtin_cpu_supports("avx512f")
                     && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi")
                     && __builtin_cpu_supports("bmi2");
    return ways;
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

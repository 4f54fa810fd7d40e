// The one-pass reading of a band text, and the judging of buffers of lines.
//
// Every way counts the digit characters of the text's first 255 bytes and,
// when there are exactly 30, keeps them and weighs them for the three check
// digits.
//   - The portable way is the reference the others are tested against.
//   - The SSSE3 way finds the digits sixteen bytes at a time, packs the 30
//     digits with byte shuffles and sums each check digit's span with one
//     instruction per half vector.  In a batch it packs and weighs as the
//     AVX2 way does, sixteen bytes at a time.  It also serves WebAssembly
//     with SIMD, its byte shuffles WebAssembly's own (i8x16.swizzle) from
//     the same table, its weighing in WebAssembly's own instructions.
//   - The AVX2 way, in a batch, packs the digits of each 8 bytes by a byte
//     shuffle taken from a table of 256 (one per mask of 8 bits, the table
//     the SSSE3 way packs with), every digit of 4 KiB of lines end to end,
//     and weighs each line's band with byte multiply-adds against weights
//     that set each check digit beside its span.  A band text alone, which
//     it would have to copy out first, it reads the SSSE3 way.
//   - The AVX-512 VBMI2 way reads a line of up to 64 bytes with one masked
//     load and compresses its digits to the front; for a verdict alone, one
//     permutation lays each span beside its check digit, a second doubles
//     the digits at weight 2 and one sum of absolute differences adds every
//     span: a span is right when its sum, check digit included, is a
//     multiple of 10.  Longer lines (rare in practice) take the SSSE3 way.
//
// A buffer of lines is walked 64 bytes at a time: each way builds the bit
// masks of its CR and LF bytes.  The portable and AVX-512 ways judge every
// line between two line ends where it lies, without a copy (the AVX-512 way
// reads a line near the buffer's end with a masked load, so that nothing
// past the caller's buffer is read); the SSSE3 and AVX2 ways pack every
// digit in the same pass and judge a line from its digits (see
// JudgeLinesStreamed).
#include "BandScan.h"
#include "ShortText.h"

#include <bit>
#include <cstring>
#include <type_traits>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define CMC7_SSSE3_WAY 1
#define CMC7_WIDE_WAYS 1
#define CMC7_SSSE3 __attribute__((target("ssse3,popcnt")))
#define CMC7_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define CMC7_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,avx2,bmi,bmi2,popcnt")))
#elif defined(__wasm_simd128__) && defined(__SSSE3__)
// WebAssembly with SIMD: Emscripten carries the SSSE3 intrinsics over to it.
#include <tmmintrin.h>
#define CMC7_SSSE3_WAY 1
#define CMC7_SSSE3
#endif
// Forced inline where the compiler would not flatten a batch by itself (on
// x86, GCC's flatten does; there, a target's function cannot be forced into
// the template that calls it before the template is in its own target).
#if defined(__wasm__)
#define CMC7_WASM_INLINE __attribute__((always_inline))
#else
#define CMC7_WASM_INLINE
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

// ReadingWay::digits through a way's whole reading.
template <TCMC7::Leitura (*Read)(std::string_view) noexcept>
unsigned BandDigitsByReading(const char* at, std::size_t n, std::size_t /*room*/, char* band) noexcept
{
    const TCMC7::Leitura r = Read({at, n});
    std::memcpy(band, r.Banda.data(), TCMC7::BandDigits);
    return static_cast<unsigned>(r.Digitos) | static_cast<unsigned>(r.Valida) << 8;
}

// ---- The portable way ---------------------------------------------------------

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

bool ValidBandPortable(std::string_view text) noexcept
{
    const DigitString d(text);
    if (!d.isBand()) {
        return false;
    }
    for (const CheckDigitSpan& c : kCheckDigits) {
        if (Modulo10(d.positions(c.first, c.last)) != d.view()[c.at - 1u]) {
            return false;
        }
    }
    return true;
}

// ReadingWay::digitsOfLines, line after line with one way's `digits`.
#define CMC7_DIGITS_OF_LINES(Digits)                                                                                 \
    {                                                                                                                \
        for (std::size_t k = 0; k < count; ++k) {                                                                    \
            got[k] = Digits(begin[k], size[k], static_cast<std::size_t>(end - begin[k]), band + k * stride);        \
        }                                                                                                            \
    }

void DigitsOfLinesPortable(const char* const* begin, const std::size_t* size, std::size_t count, const char* end,
                           char* band, std::size_t stride, unsigned* got) noexcept
    CMC7_DIGITS_OF_LINES(BandDigitsByReading<ReadBandPortable>)

// The 64 bytes from `at` (zeros past `avail`), as eight words.
inline void Load64(const char* at, std::size_t avail, std::array<std::uint64_t, 8>& words) noexcept
{
    if (avail >= 64) {
        std::memcpy(words.data(), at, 64);
    } else {
        words = {};
        std::memcpy(words.data(), at, avail);
    }
}

// One bit per byte of the word that equals the pattern's byte (the same in
// all eight), bit k for byte k.
inline unsigned ByteMatches(std::uint64_t word, std::uint64_t pattern) noexcept
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t t = word ^ pattern;
    // High bit of each byte set when the byte of t is not zero, exactly.
    const std::uint64_t nonzero = ((t & low7) + low7) | t;
    const std::uint64_t zero = ~nonzero & ~low7;
    // Gathers the eight high bits into one byte.
    return static_cast<unsigned>(((zero >> 7) * 0x0102040810204080ULL) >> 56);
}

// Every way's kernel K gives:
//   K::Look(at, avail): the CR and LF bytes among the 64 from `at`, as bit
//     masks `cr` and `lf` (bit k for byte k), of which `avail` are the
//     caller's (the rest are never read, and never marked);
//   K::Valid(at, n, room): whether the line of n bytes at `at`, of which
//     `room` bytes may be read, holds a valid band;
// and a kernel may instead judge a batch's lines from their digits packed
// end to end (see JudgeLinesStreamed), with
//   K::Stream(at, avail, to, digits): K::Look's masks, the bits of the
//     digits among the 64 bytes in `digits`, and those digits written end
//     to end from `to` on (up to 72 bytes written);
//   K::Weigh(band): whether the 30 digits from `band` on have their check
//     digits right (48 bytes from `band` readable).
struct LineEnds {
    std::uint64_t cr, lf;
};

struct PortableKernel {
    static LineEnds Look(const char* at, std::size_t avail) noexcept
    {
        std::array<std::uint64_t, 8> words;
        Load64(at, avail, words);
        LineEnds e{0, 0};
        for (unsigned k = 0; k < 8; ++k) {
            e.cr |= static_cast<std::uint64_t>(ByteMatches(words[k], 0x0D0D0D0D0D0D0D0DULL)) << (8 * k);
            e.lf |= static_cast<std::uint64_t>(ByteMatches(words[k], 0x0A0A0A0A0A0A0A0AULL)) << (8 * k);
        }
        return e;
    }
    static bool Valid(const char* at, std::size_t n, std::size_t /*room*/) noexcept
    {
        return ValidBandPortable({at, n});
    }
};

// ---- Judging a buffer of lines --------------------------------------------------

// Walks the block in stretches of kStretch bytes.  First the line ends of a
// stretch are listed, 64 bytes at a time, with few branches; then each line
// is judged where it lies.  Listing them first keeps the lines independent
// of each other, so the processor judges several at once instead of waiting,
// line after line, to learn where the next one starts.
// Always inlined, so that each way's kernel is compiled into its own copy.
inline constexpr std::size_t kStretch = 4096;
// Digits of a line still open at a stretch's end carried into the next
// stretch's packing: a band's 30, and enough more that a line with more
// than 30 still counts more (a band's count is all that tells).
inline constexpr std::size_t kCarried = 32;

// Writes the offsets (from `at` on) of the `found` bits of `bits` to `out`:
// four whatever the count (most 64 bytes hold one or two line ends), the
// rest one by one.  A kernel may list them its own way with K::List(bits,
// at, out), writing up to 64.
inline void ListEnds(std::uint64_t bits, std::size_t found, std::size_t at, std::uint16_t* out) noexcept
{
    for (std::size_t k = 0; k < 4; ++k) {
        out[k] = static_cast<std::uint16_t>(at + static_cast<std::size_t>(std::countr_zero(bits)));
        bits &= bits - 1;
    }
    for (std::size_t k = 4; k < found; ++k) {
        out[k] = static_cast<std::uint16_t>(at + static_cast<std::size_t>(std::countr_zero(bits)));
        bits &= bits - 1;
    }
}

// The bytes of 64 that end a line, from their CR and LF bytes: every CR,
// and every LF but one right after a CR (which completes that line end).
// Bit 0 of `afterCr` says whether the byte before the 64 was CR; it is set
// for the next 64.
inline std::uint64_t EndBits(const LineEnds& e, std::uint64_t& afterCr) noexcept
{
    const std::uint64_t joined = e.lf & ((e.cr << 1) | afterCr);
    afterCr = e.cr >> 63;
    return (e.cr | e.lf) & ~joined;
}

// Where each line of a stretch ends, as offsets from the stretch written to
// `ends` (room for 64 more than it finds), and how many.
template <class K>
__attribute__((always_inline)) inline std::size_t ListStretchEnds(const char* stretch, std::size_t size,
                                                                  std::uint64_t& afterCr, std::uint16_t* ends) noexcept
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < size; at += 64) {
        const std::uint64_t bits = EndBits(K::Look(stretch + at, size - at), afterCr);
        const auto found = static_cast<std::size_t>(std::popcount(bits));
        if constexpr (requires { K::List(bits, at, ends + count); }) {
            K::List(bits, at, ends + count);
        } else {
            ListEnds(bits, found, at, ends + count);
        }
        count += found;
    }
    return count;
}

// How far ahead of the 64 bytes being looked at the next bytes are asked
// for.  A freshly mapped file comes from memory page by page, and the
// processor's own prefetching stops at each page's end; asked ahead, the
// next page is on its way while this one is read.
inline constexpr std::size_t kAhead = 2048;

// TCMC7::MarcaFinsDeLinha in one way: the masks of line ends of each 64
// bytes of the block, and how many ends they mark.
template <class K>
__attribute__((always_inline)) inline std::size_t MarkEnds(const char* p, std::size_t size, std::uint64_t* masks,
                                                           bool& crAtEnd) noexcept
{
    std::uint64_t afterCr = crAtEnd ? 1 : 0;
    std::size_t count = 0;
    for (std::size_t at = 0; at < size; at += 64) {
        __builtin_prefetch(p + at + kAhead);
        const std::uint64_t bits = EndBits(K::Look(p + at, size - at), afterCr);
        *masks++ = bits;
        count += static_cast<std::size_t>(std::popcount(bits));
    }
    if (size > 0) {
        crAtEnd = p[size - 1] == '\r';
    }
    return count;
}

template <bool Verdicts, class K>
__attribute__((always_inline)) inline TCMC7::Contagem JudgeLines(std::string_view block, bool& crAtEnd,
                                                                 std::vector<std::uint8_t>* verdicts)
{
    TCMC7::Contagem tally;
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    // Verdicts are gathered here and appended in runs.
    std::array<std::uint8_t, 1024> pending;
    std::size_t held = 0;
    const auto judge = [&](const char* from, const char* to) {
        const bool ok = K::Valid(from, static_cast<std::size_t>(to - from), static_cast<std::size_t>(end - from));
        ++tally.Linhas;
        tally.Validas += static_cast<std::size_t>(ok);
        if constexpr (Verdicts) {
            pending[held++] = static_cast<std::uint8_t>(ok);
            if (held == pending.size()) {
                verdicts->insert(verdicts->end(), pending.begin(), pending.end());
                held = 0;
            }
        }
    };
    // Where each line of a stretch ends (offsets from the stretch), with
    // room for the unconditional writes of the listing.
    std::array<std::uint16_t, kStretch + 64> ends;
    const char* lineStart = begin;
    if (crAtEnd && begin != end && *begin == '\n') {
        ++lineStart;
    }
    // Bit 0: whether the byte before the next 64 was CR.
    std::uint64_t afterCr = crAtEnd ? 1 : 0;
    for (const char* stretch = begin; stretch < end; stretch += kStretch) {
        const std::size_t size = static_cast<std::size_t>(end - stretch) < kStretch
            ? static_cast<std::size_t>(end - stretch)
            : kStretch;
        const std::size_t count = ListStretchEnds<K>(stretch, size, afterCr, ends.data());
        for (std::size_t k = 0; k < count; ++k) {
            const char* const lineEnd = stretch + ends[k];
            judge(lineStart, lineEnd);
            // Past the line end; past both bytes of a CR LF.
            lineStart = lineEnd + 1
                + static_cast<std::size_t>(*lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n');
        }
    }
    // A last line without an end; or, in a block that opens with the LF of
    // a CR LF begun in the previous one, nothing.
    if (lineStart < end) {
        judge(lineStart, end);
    }
    if constexpr (Verdicts) {
        verdicts->insert(verdicts->end(), pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(held));
    }
    if (begin != end) {
        crAtEnd = end[-1] == '\r';
    }
    return tally;
}

// The line ends of 64 bytes (the `found` bits of `bits`) with their
// places among the stretch's packed digits, written to `out`: each its
// offset (from `at` on) in the low 16 bits and in the high 16 the place
// where the digits before it end (`put`, the place of the 64 bytes' first
// digit, plus those of `digits` below it).  Three are written whatever the
// count (most 64 bytes of bands hold one to three line ends), the rest one
// by one.
inline void ListEndsAndDigits(std::uint64_t bits, std::size_t found, std::size_t at, std::uint64_t digits,
                              std::size_t put, std::uint32_t* out) noexcept
{
    const auto one = [&](std::size_t k) {
        const auto b = static_cast<unsigned>(std::countr_zero(bits));
        // A line end is no digit: the digits up to it, itself included.
        const auto before = put + static_cast<std::size_t>(std::popcount(digits << ((63u - b) & 63u)));
        out[k] = static_cast<std::uint32_t>(at + b) | static_cast<std::uint32_t>(before) << 16;
        bits &= bits - 1;
    };
    for (std::size_t k = 0; k < 3; ++k) {
        one(k);
    }
    for (std::size_t k = 3; k < found; ++k) {
        one(k);
    }
}

// JudgeLines for a kernel that streams digits.  One pass over a stretch
// lists its line ends and packs every digit of it end to end, each end with
// the place in the packed digits where its line's digits stop: a line's
// digits are those since the previous end's place, already side by side.
// A line of up to 255 bytes is a band when they are 30 and weigh right; it
// is weighed once the whole stretch is packed (bytes written in pieces and
// read back at once would stall the processor's store forwarding).  A line
// that may be longer, where only the first 255 bytes count, and a last line
// without an end are judged where they lie by K::Valid.
template <bool Verdicts, class K>
__attribute__((always_inline)) inline TCMC7::Contagem JudgeLinesStreamed(std::string_view block, bool& crAtEnd,
                                                                         std::vector<std::uint8_t>* verdicts)
{
    // Counted in locals: the caller's Contagem may lie where the stores of
    // verdicts and digits could reach, for all the compiler knows.
    std::size_t lines = 0;
    std::size_t valid = 0;
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    // Verdicts gathered over stretches and appended in runs of at least
    // kSaid: no call in the walk over a stretch's lines, and few at all.
    constexpr std::size_t kSaid = 8192;
    std::array<std::uint8_t, kSaid + kStretch + 1> said;
    std::size_t held = 0;
    // Where each line of a stretch ends (its offset from the stretch) and
    // where its digits stop, as ListEndsAndDigits writes them, with room
    // for the unconditional writes.
    std::array<std::uint32_t, kStretch + 64> ends;
    // The packed digits: first those carried of a line begun in an earlier
    // stretch, then the stretch's own, then room for the last writes and a
    // weighing's reach.  Zeros first, so that every byte a weighing reads
    // is set.
    alignas(32) std::array<char, kCarried + kStretch + 128> digits{};
    const bool crBefore = crAtEnd;
    // Bit 0: whether the byte before the next 64 was CR.
    std::uint64_t afterCr = crAtEnd ? 1 : 0;
    // The open line: the offset past the last line end (its start, or the
    // LF of a CR LF before it), and its digits carried to the front of the
    // packing, up to kCarried of them (a line with more is no band).
    std::size_t from = 0;
    std::size_t carried = 0;
    // Where the line that may start at `offset` starts: past the LF of a CR LF.
    const auto startAt = [&](std::size_t offset) {
        const char* const s = begin + offset;
        const bool afterCrByte = offset == 0 ? crBefore : s[-1] == '\r';
        return s + static_cast<std::size_t>(afterCrByte && s < end && *s == '\n');
    };
    for (std::size_t base = 0; base < block.size(); base += kStretch) {
        const char* const stretch = begin + base;
        const std::size_t size = block.size() - base < kStretch ? block.size() - base : kStretch;
        std::size_t count = 0;
        std::size_t put = carried;
        for (std::size_t at = 0; at < size; at += 64) {
            std::uint64_t mask;
            const std::uint64_t bits = EndBits(K::Stream(stretch + at, size - at, digits.data() + put, mask), afterCr);
            const auto found = static_cast<std::size_t>(std::popcount(bits));
            ListEndsAndDigits(bits, found, at, mask, put, ends.data() + count);
            count += found;
            put += static_cast<std::size_t>(std::popcount(mask));
        }
        // Where the open line's digits start in the packing.
        std::size_t last = 0;
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t lineEnd = base + (ends[k] & 0xFFFFu);
            const std::size_t upTo = ends[k] >> 16;
            bool ok;
            if (lineEnd - from > TCMC7::ShortTextMax) [[unlikely]] {
                const char* const s = startAt(from);
                ok = K::Valid(s, static_cast<std::size_t>(begin + lineEnd - s), static_cast<std::size_t>(end - s));
            } else {
                const std::size_t n = upTo - last;
                ok = static_cast<bool>(static_cast<int>(n == TCMC7::BandDigits)
                                       & static_cast<int>(K::Weigh(digits.data() + last)));
            }
            valid += static_cast<std::size_t>(ok);
            if constexpr (Verdicts) {
                said[held + k] = static_cast<std::uint8_t>(ok);
            }
            last = upTo;
            from = lineEnd + 1;
        }
        lines += count;
        if constexpr (Verdicts) {
            held += count;
            if (held >= kSaid) {
                verdicts->insert(verdicts->end(), said.begin(), said.begin() + static_cast<std::ptrdiff_t>(held));
                held = 0;
            }
        }
        // The open line's first digits carried to the front.
        const std::size_t open = put - last;
        std::memmove(digits.data(), digits.data() + last, kCarried);
        carried = open < kCarried ? open : kCarried;
    }
    // A last line without an end; or, in a block that opens with the LF of
    // a CR LF begun in the previous one, nothing.
    if (from < block.size()) {
        const char* const s = startAt(from);
        if (s < end) {
            const bool ok = K::Valid(s, static_cast<std::size_t>(end - s), static_cast<std::size_t>(end - s));
            ++lines;
            valid += static_cast<std::size_t>(ok);
            if constexpr (Verdicts) {
                said[held++] = static_cast<std::uint8_t>(ok);
            }
        }
    }
    if constexpr (Verdicts) {
        verdicts->insert(verdicts->end(), said.begin(), said.begin() + static_cast<std::ptrdiff_t>(held));
    }
    if (begin != end) {
        crAtEnd = end[-1] == '\r';
    }
    return {lines, valid};
}

// One way's batch function: with verdicts or counting only.
#define CMC7_LINES_OF(Kernel)                                                                                        \
    {                                                                                                                \
        return verdicts != nullptr ? JudgeLines<true, Kernel>(block, crAtEnd, verdicts)                              \
                                   : JudgeLines<false, Kernel>(block, crAtEnd, nullptr);                             \
    }
#define CMC7_STREAMED_LINES_OF(Kernel)                                                                               \
    {                                                                                                                \
        return verdicts != nullptr ? JudgeLinesStreamed<true, Kernel>(block, crAtEnd, verdicts)                      \
                                   : JudgeLinesStreamed<false, Kernel>(block, crAtEnd, nullptr);                     \
    }

__attribute__((flatten)) TCMC7::Contagem LinesPortable(std::string_view block, bool& crAtEnd, std::vector<std::uint8_t>* verdicts)
    CMC7_LINES_OF(PortableKernel)

__attribute__((flatten)) std::size_t EndsPortable(const char* p, std::size_t size, std::uint64_t* masks,
                                                  bool& crAtEnd) noexcept
{
    return MarkEnds<PortableKernel>(p, size, masks, crAtEnd);
}

#ifdef CMC7_SSSE3_WAY

// ---- The SSSE3 way ---------------------------------------------------------------

// A byte shuffle whose indices are 0 to 15, or 0x80 for "no byte"; and the
// sum of each half's eight bytes, in the low bits of that half (its high
// 32 bits are left unspecified).  WebAssembly's own instructions do both in
// fewer steps than its SSE header's stand-ins.
#if defined(__wasm_simd128__)
inline __m128i Shuffle(__m128i bytes, __m128i indices) noexcept
{
    return wasm_i8x16_swizzle(bytes, indices);
}
inline __m128i SumEights(__m128i bytes) noexcept
{
    const v128_t quarters = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(bytes));
    return wasm_i32x4_add(quarters, wasm_u64x2_shr(quarters, 32));
}
#else
CMC7_SSSE3 inline __m128i Shuffle(__m128i bytes, __m128i indices) noexcept
{
    return _mm_shuffle_epi8(bytes, indices);
}
CMC7_SSSE3 inline __m128i SumEights(__m128i bytes) noexcept
{
    return _mm_sad_epu8(bytes, _mm_setzero_si128());
}
#endif

// Writes the upper 8 bytes of 16 at `at`, which need not be aligned (one
// instruction; the double-typed store of the same would claim alignment).
CMC7_SSSE3 inline void StoreHigh(char* at, __m128i bytes) noexcept
{
    _mm_storeh_pi(reinterpret_cast<__m64*>(at), _mm_castsi128_ps(bytes));
}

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
    lo = _mm_or_si128(lo, Shuffle(packed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide + 32 - at))));
    hi = _mm_or_si128(hi, Shuffle(packed, _mm_loadu_si128(reinterpret_cast<const __m128i*>(slide + 48 - at))));
}

// The bytes of an 8-byte group that `mask` marks, packed to its front.
CMC7_SSSE3 inline __m128i Pack(__m128i group, unsigned mask) noexcept
{
    return Shuffle(group, _mm_set_epi64x(static_cast<long long>(0x8080808080808080ULL),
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

// The modulus-10 sums of the three spans of the 30 digits in lo:hi, in
// kCheckDigits order, check digits left out.
CMC7_SSSE3 inline std::array<int, 3> Sums(__m128i lo, __m128i hi) noexcept
{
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
    const __m128i sumLow = SumEights(_mm_and_si128(low, Half(kLowSpans, 0)));
    const __m128i sum8 = SumEights(_mm_and_si128(high, Half(kHighSpan8, 1)));
    const __m128i sum30 = SumEights(_mm_and_si128(high, Half(kHighSpan30, 1)));
    return {_mm_extract_epi16(sumLow, 4) + _mm_cvtsi128_si32(sum8), _mm_cvtsi128_si32(sumLow),
            _mm_cvtsi128_si32(sum30) + _mm_extract_epi16(sum30, 4)};
}

// Stores the 30 digits of lo:hi and their check digits into the reading.
CMC7_SSSE3 inline void FinishLine(TCMC7::Leitura& r, __m128i lo, __m128i hi) noexcept
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Banda.data()), lo);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.Banda.data() + 14), _mm_alignr_epi8(hi, lo, 14));
    const std::array<int, 3> s = Sums(lo, hi);
    Finish(r, {kCheckOf.of[static_cast<std::size_t>(s[0])], kCheckOf.of[static_cast<std::size_t>(s[1])],
               kCheckOf.of[static_cast<std::size_t>(s[2])]});
}

// Whether the 30 digits in lo:hi have their three check digits right.
CMC7_SSSE3 inline bool ValidLine(__m128i lo, __m128i hi) noexcept
{
    alignas(16) std::array<char, 32> band;
    _mm_store_si128(reinterpret_cast<__m128i*>(band.data()), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(band.data() + 16), hi);
    const std::array<int, 3> s = Sums(lo, hi);
    constexpr auto c = kCheckDigits;
    return static_cast<bool>(
        static_cast<int>(band[c[0].at - 1u] == kCheckOf.of[static_cast<std::size_t>(s[0])])
        & static_cast<int>(band[c[1].at - 1u] == kCheckOf.of[static_cast<std::size_t>(s[1])])
        & static_cast<int>(band[c[2].at - 1u] == kCheckOf.of[static_cast<std::size_t>(s[2])]));
}

// Which of 16 bytes are "0".."9".
// A byte plus 70 (modulo 256) is above 117 as a signed byte exactly when
// the byte is "0".."9" (118..127): one addition and one comparison.
inline constexpr char kDigitShift = 70;
inline constexpr char kDigitAbove = 117;
static_assert('0' + kDigitShift == kDigitAbove + 1 && '9' + kDigitShift == 127);

CMC7_SSSE3 inline unsigned DigitMask(__m128i bytes) noexcept
{
    const __m128i isDigit
        = _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(kDigitShift)), _mm_set1_epi8(kDigitAbove));
    return static_cast<unsigned>(_mm_movemask_epi8(isDigit));
}

// Counts the digits of the text's first 255 bytes and, when there are 30,
// gathers them into lo:hi.
CMC7_SSSE3 inline unsigned GatherSsse3(std::string_view text, __m128i& lo, __m128i& hi) noexcept
{
    text = ShortText(text);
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
    if (count != TCMC7::BandDigits) {
        return count;
    }

    // Pass 2: the 30 digits gathered into lo:hi, each group of eight bytes
    // at a place already known, so the groups do not wait on each other.
    lo = _mm_setzero_si128();
    hi = _mm_setzero_si128();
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
    return count;
}

CMC7_SSSE3 TCMC7::Leitura ReadBandSsse3(std::string_view text) noexcept
{
    TCMC7::Leitura r;
    __m128i lo, hi;
    r.Digitos = GatherSsse3(text, lo, hi);
    if (r.Digitos == TCMC7::BandDigits) {
        FinishLine(r, lo, hi);
    }
    return r;
}

CMC7_SSSE3 bool ValidBandSsse3(std::string_view text) noexcept
{
    __m128i lo, hi;
    return GatherSsse3(text, lo, hi) == TCMC7::BandDigits && ValidLine(lo, hi);
}

void DigitsOfLinesSsse3(const char* const* begin, const std::size_t* size, std::size_t count, const char* end,
                        char* band, std::size_t stride, unsigned* got) noexcept
    CMC7_DIGITS_OF_LINES(BandDigitsByReading<ReadBandSsse3>)

// The CR and LF bytes among the 64 from `at`, of which `avail` are the
// caller's (zeros after them), sixteen at a time; each sixteen bytes are
// also handed to `each` with their number (0 to 3).
template <typename Each>
CMC7_SSSE3 inline LineEnds ScanSse(const char* at, std::size_t avail, Each&& each) noexcept
{
    alignas(16) std::array<char, 64> copy;
    if (avail < 64) {
        copy = {};
        std::memcpy(copy.data(), at, avail);
        at = copy.data();
    }
    LineEnds w{0, 0};
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
        const auto bits = [&](char c) CMC7_SSSE3 {
            return static_cast<std::uint64_t>(
                       static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))))
                << (16 * k);
        };
        w.cr |= bits('\r');
        w.lf |= bits('\n');
        each(bytes, k);
    }
    return w;
}

// The CR and LF bytes among the 64 from `at`.
CMC7_SSSE3 inline LineEnds LookSse(const char* at, std::size_t avail) noexcept
{
    return ScanSse(at, avail, [](__m128i, unsigned) CMC7_SSSE3 {});
}

// The verdict is taken on three views of the packed band, one per check
// digit: two pieces of eight bytes each, taken where they hold the digits of
// its span and the check digit itself beside them.  A view's weights give
// each of those digits its weight in the modulus-10 rule (1 or 2, the
// check digit 1) and every other byte 0; `two` marks the digits at weight
// 2, whose doubled value above 9 is folded (2v - 9, which adds one more
// than 2v modulo 10).  A span is right when its weighed sum is a multiple
// of 10.
struct SpanViews {
    std::array<std::array<std::uint8_t, 2>, 3> at{}; // each view's pieces, as band offsets
    std::array<std::array<std::uint8_t, 16>, 3> weight{}, two{};
    constexpr SpanViews()
    {
        for (std::size_t k = 0; k < kCheckDigits.size(); ++k) {
            const CheckDigitSpan& c = kCheckDigits[k];
            const unsigned low = (c.first < c.at ? c.first : c.at) - 1u;
            const unsigned high = (c.last > c.at ? c.last : c.at) - 1u;
            at[k] = {static_cast<std::uint8_t>(low),
                     static_cast<std::uint8_t>(high - low < 16 ? low + 8 : high - 7)};
            for (unsigned p = 1; p <= TCMC7::BandDigits; ++p) {
                const bool inSpan = p >= c.first && p <= c.last;
                if (!inSpan && p != c.at) {
                    continue;
                }
                // The first piece that holds the digit weighs it; the other
                // leaves it at 0.
                const unsigned b = p - 1u;
                const unsigned j = b >= at[k][0] && b < at[k][0] + 8u ? b - at[k][0] : 8u + b - at[k][1];
                const bool doubled = inSpan && (c.last - p) % 2 == 0;
                weight[k][j] = doubled ? 2 : 1;
                two[k][j] = doubled ? 1 : 0;
            }
        }
    }
    // Whether each view holds every digit it weighs.
    constexpr bool Covers() const
    {
        for (std::size_t k = 0; k < kCheckDigits.size(); ++k) {
            const CheckDigitSpan& c = kCheckDigits[k];
            for (unsigned p = 1; p <= TCMC7::BandDigits; ++p) {
                const unsigned b = p - 1u;
                const bool held = (b >= at[k][0] && b < at[k][0] + 8u) || (b >= at[k][1] && b < at[k][1] + 8u);
                if (((p >= c.first && p <= c.last) || p == c.at) && !held) {
                    return false;
                }
            }
        }
        return true;
    }
};
constexpr SpanViews kViews{};
static_assert(kViews.Covers());

// For every sum below 256 (a view's weighed digits sum to at most 149), 1
// when it is a multiple of 10.
struct TensTable {
    std::array<std::uint8_t, 256> of{};
    constexpr TensTable()
    {
        for (unsigned s = 0; s < 256; s += 10) {
            of[s] = 1;
        }
    }
};
#if !defined(__wasm_simd128__)
constexpr TensTable kTens{};
#endif

// The digits of 16 bytes whose digit bits are `low` (the first 8 bytes)
// and `high`, packed end to end from `to` on (16 bytes written): each 8
// bytes' digits packed to the front of their 8 by one byte shuffle from
// kPack.  Returns the place past them.
CMC7_SSSE3 inline char* PutDigits(__m128i bytes, unsigned low, unsigned high, char* to) noexcept
{
    const __m128i packed = Shuffle(bytes, _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kPack.order[high]),
                                                                      static_cast<long long>(kPack.order[low])),
                                                       _mm_set_epi64x(0x0808080808080808LL, 0)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
    to += std::popcount(low);
    StoreHigh(to, packed);
    return to + std::popcount(high);
}

// The 64 bytes from `at`, of which `avail` are the caller's (zeros after
// them), sixteen at a time: their CR and LF bytes, and their digits, as
// bits in `digits` and packed end to end from `to` on.
CMC7_SSSE3 inline LineEnds StreamSsse3(const char* at, std::size_t avail, char* to, std::uint64_t& digits) noexcept
{
    return ScanSse(at, avail, [&](__m128i bytes, unsigned k) CMC7_SSSE3 {
        const unsigned mask = DigitMask(bytes);
        to = PutDigits(bytes, mask & 0xFFu, mask >> 8, to);
        digits = k == 0 ? mask : digits | static_cast<std::uint64_t>(mask) << (16 * k);
    });
}

#if !defined(__wasm_simd128__)
// Whether the 30 digits packed at `band` have their check digits right:
// each view of kViews weighed (a digit kept at weight 1, added twice at
// weight 2, its fold added) and its bytes summed.
CMC7_SSSE3 inline bool WeighSsse3(const char* band) noexcept
{
    const auto load = [&](const std::array<std::uint8_t, 16>& a) CMC7_SSSE3 {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data()));
    };
    const __m128i four = _mm_set1_epi8(4);
    const __m128i one = _mm_set1_epi8(1);
    const auto sum = [&]<std::size_t k>() CMC7_SSSE3 {
        __m128i view;
        if constexpr (kViews.at[k][1] == kViews.at[k][0] + 8) {
            view = _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + kViews.at[k][0]));
        } else {
            view = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(band + kViews.at[k][0])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(band + kViews.at[k][1])));
        }
        const __m128i v = _mm_sub_epi8(view, _mm_set1_epi8('0'));
        // Weights of 1 and 2 as masks: kept, and kept again.
        const __m128i two = _mm_cmpeq_epi8(load(kViews.two[k]), one);
        const __m128i kept = _mm_cmpgt_epi8(load(kViews.weight[k]), _mm_setzero_si128());
        const __m128i weighed = _mm_add_epi8(_mm_add_epi8(_mm_and_si128(v, kept), _mm_and_si128(v, two)),
                                             _mm_and_si128(_mm_cmpgt_epi8(v, four), _mm_and_si128(two, one)));
        const __m128i halves = SumEights(weighed);
        return static_cast<unsigned>(_mm_cvtsi128_si32(_mm_add_epi32(halves, _mm_srli_si128(halves, 8)))) & 0xFFu;
    };
    return static_cast<bool>(kTens.of[sum.template operator()<0>()] & kTens.of[sum.template operator()<1>()]
                             & kTens.of[sum.template operator()<2>()]);
}
#else
// Byte masks over the band's first 32 bytes: the digits weighed (all 30),
// those at weight 2, and each check digit's span with the check digit.
struct BandMasks {
    std::array<std::uint8_t, 32> kept{}, twice{};
    std::array<std::array<std::uint8_t, 32>, 3> span{};
    constexpr BandMasks()
    {
        for (std::size_t k = 0; k < kCheckDigits.size(); ++k) {
            const CheckDigitSpan& c = kCheckDigits[k];
            for (unsigned p = c.first; p <= c.last; ++p) {
                kept[p - 1] = span[k][p - 1] = 0xFF;
                twice[p - 1] = (c.last - p) % 2 == 0 ? 0xFF : 0;
            }
            kept[c.at - 1u] = span[k][c.at - 1u] = 0xFF;
        }
    }
};
constexpr BandMasks kBandMasks{};

// WeighSsse3 in WebAssembly's own instructions, which have no sum of
// absolute differences.  Each digit's share is taken over the band's first
// 32 bytes at once (kept at weight 1; at weight 2 twice, plus one above 4,
// which modulo 10 is the fold of 2v - 9); the shares of each span, its
// check digit's included, are gathered in one vector (two halves added:
// no byte passes 38); their bytes are added up pairwise and narrowed back
// to bytes in turn (no sum passes 149) until each span's sum is one 16-bit
// lane; and a sum s is a multiple of 10 when s times the inverse of 5
// modulo 2^16 (s / 5 exactly when 5 divides s, and 13108 or more when not)
// is even and below 32.
inline bool WeighWasm(const char* band) noexcept
{
    const auto mask = [](const std::array<std::uint8_t, 32>& m, std::size_t half) {
        return wasm_v128_load(m.data() + 16 * half);
    };
    const auto share = [&](std::size_t half) {
        const v128_t v = wasm_i8x16_sub(wasm_v128_load(band + 16 * half), wasm_i8x16_splat('0'));
        // v, and v plus one above 4 (the comparison's -1 taken away).
        const v128_t folded = wasm_i8x16_sub(v, wasm_i8x16_gt(v, wasm_i8x16_splat(4)));
        return wasm_i8x16_add(wasm_v128_and(v, mask(kBandMasks.kept, half)),
                              wasm_v128_and(folded, mask(kBandMasks.twice, half)));
    };
    const v128_t low = share(0);
    const v128_t high = share(1);
    const auto span = [&](std::size_t k) {
        return wasm_i8x16_add(wasm_v128_and(low, mask(kBandMasks.span[k], 0)),
                              wasm_v128_and(high, mask(kBandMasks.span[k], 1)));
    };
    const auto pairs = [](v128_t bytes) { return wasm_u16x8_extadd_pairwise_u8x16(bytes); };
    const v128_t last = pairs(span(2));
    // Lanes of 16 bits: the first two spans' sums of 2, 4, 8 bytes, the
    // last span's beside them, until [s0, s1, s2, s2, s0, s1, s2, s2].
    const v128_t fours = pairs(wasm_u8x16_narrow_i16x8(pairs(span(0)), pairs(span(1))));
    const v128_t eights = pairs(wasm_u8x16_narrow_i16x8(fours, pairs(wasm_u8x16_narrow_i16x8(last, last))));
    const v128_t sums = pairs(wasm_u8x16_narrow_i16x8(eights, eights));
    const v128_t fifths = wasm_i16x8_mul(sums, wasm_i16x8_splat(static_cast<std::int16_t>(0xCCCD)));
    const v128_t tens = wasm_i16x8_eq(wasm_v128_and(fifths, wasm_i16x8_splat(static_cast<std::int16_t>(0xFFE1))),
                                      wasm_i16x8_splat(0));
    return wasm_i8x16_bitmask(tens) == 0xFFFF;
}
#endif

struct Ssse3Kernel {
    CMC7_SSSE3 static LineEnds Look(const char* at, std::size_t avail) noexcept { return LookSse(at, avail); }
    CMC7_SSSE3 static bool Valid(const char* at, std::size_t n, std::size_t /*room*/) noexcept
    {
        return ValidBandSsse3({at, n});
    }
    // Lines of a batch judged from their digits packed end to end (see
    // JudgeLinesStreamed).  Inlined into the batch (Emscripten's compiler
    // left them as calls, a line at a time).
    CMC7_SSSE3 CMC7_WASM_INLINE static LineEnds Stream(const char* at, std::size_t avail, char* to,
                                                       std::uint64_t& digits) noexcept
    {
        return StreamSsse3(at, avail, to, digits);
    }
    CMC7_SSSE3 CMC7_WASM_INLINE static bool Weigh(const char* band) noexcept
    {
#if defined(__wasm_simd128__)
        return WeighWasm(band);
#else
        return WeighSsse3(band);
#endif
    }
};

CMC7_SSSE3 __attribute__((flatten)) TCMC7::Contagem LinesSsse3(std::string_view block, bool& crAtEnd, std::vector<std::uint8_t>* verdicts)
    CMC7_STREAMED_LINES_OF(Ssse3Kernel)

CMC7_SSSE3 __attribute__((flatten)) std::size_t EndsSsse3(const char* p, std::size_t size, std::uint64_t* masks,
                                                         bool& crAtEnd) noexcept
{
    return MarkEnds<Ssse3Kernel>(p, size, masks, crAtEnd);
}

#endif // CMC7_SSSE3_WAY

#ifdef CMC7_WIDE_WAYS

// ---- The AVX2 way -----------------------------------------------------------------

// The 64 bytes from `at`, of which `avail` are the caller's (zeros after
// them), and their CR and LF bytes.
struct Avx2Window {
    std::uint64_t cr, lf;
    __m256i low, high;
};
CMC7_AVX2 inline Avx2Window LookAvx2(const char* at, std::size_t avail) noexcept
{
    alignas(32) std::array<char, 64> copy;
    if (avail < 64) {
        copy = {};
        std::memcpy(copy.data(), at, avail);
        at = copy.data();
    }
    Avx2Window w;
    w.low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    w.high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const auto bits = [&](char c) CMC7_AVX2 {
        const __m256i b = _mm256_set1_epi8(c);
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(w.low, b))))
            | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(w.high, b))))
            << 32;
    };
    w.cr = bits('\r');
    w.lf = bits('\n');
    return w;
}


// The 64 bytes from `at`, of which `avail` are the caller's, as LookAvx2
// gives them, and their digits, as bits in `digits` and packed end to end
// from `to` on (up to 72 bytes written): the digits of each 8 bytes packed
// to the front of their 8 by one byte shuffle from kPack, the eight pieces
// written each after the digits of those before it.
CMC7_AVX2 inline LineEnds StreamAvx2(const char* at, std::size_t avail, char* to, std::uint64_t& digits) noexcept
{
    const Avx2Window w = LookAvx2(at, avail);
    const __m256i shift = _mm256_set1_epi8(kDigitShift);
    const __m256i above = _mm256_set1_epi8(kDigitAbove);
    const auto digitBits = [&](__m256i bytes) CMC7_AVX2 {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_add_epi8(bytes, shift), above))));
    };
    digits = digitBits(w.low) | digitBits(w.high) << 32;
    // Each group's mask taken back from memory a byte at a time: loads cost
    // less here than shifting them out of the word.
    std::array<std::uint8_t, 8> bytes;
    std::memcpy(bytes.data(), &digits, 8);
    asm volatile("" : "+m"(bytes));
    // The second group of each 16 bytes shuffled from its own half.
    const __m128i second = _mm_set_epi64x(0x0808080808080808LL, 0);
    const auto indices = [&](unsigned g) CMC7_AVX2 {
        return _mm_add_epi8(_mm_set_epi64x(static_cast<long long>(kPack.order[bytes[g + 1]]),
                                           static_cast<long long>(kPack.order[bytes[g]])),
                            second);
    };
    const __m256i packedLow = _mm256_shuffle_epi8(w.low, _mm256_set_m128i(indices(2), indices(0)));
    const __m256i packedHigh = _mm256_shuffle_epi8(w.high, _mm256_set_m128i(indices(6), indices(4)));
    const auto put = [&](unsigned g, __m128i two) CMC7_AVX2 {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), two);
        to += std::popcount(bytes[g]);
        StoreHigh(to, two);
        to += std::popcount(bytes[g + 1]);
    };
    put(0, _mm256_castsi256_si128(packedLow));
    put(2, _mm256_extracti128_si256(packedLow, 1));
    put(4, _mm256_castsi256_si128(packedHigh));
    put(6, _mm256_extracti128_si256(packedHigh, 1));
    return {w.cr, w.lf};
}

// Whether the 30 digits packed at `band` have their check digits right:
// each view of kViews weighed with one multiply-add of bytes (each pair at
// most 36, so that one sum of absolute differences adds a view's pairs up
// as bytes), the folds added.
CMC7_AVX2 inline bool WeighAvx2(const char* band) noexcept
{
    const auto view = [&]<std::size_t k>() CMC7_AVX2 {
        if constexpr (kViews.at[k][1] == kViews.at[k][0] + 8) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(band + kViews.at[k][0]));
        } else {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(band + kViews.at[k][0])),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(band + kViews.at[k][1])));
        }
    };
    const auto load = [&](const std::array<std::uint8_t, 16>& a) CMC7_AVX2 {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(a.data()));
    };
    const __m256i views = _mm256_sub_epi8(
        _mm256_set_m128i(view.template operator()<1>(), view.template operator()<0>()), _mm256_set1_epi8('0'));
    const __m128i last = _mm_sub_epi8(view.template operator()<2>(), _mm_set1_epi8('0'));
    const __m256i weighed = _mm256_add_epi8(
        _mm256_maddubs_epi16(views, _mm256_set_m128i(load(kViews.weight[1]), load(kViews.weight[0]))),
        _mm256_and_si256(_mm256_cmpgt_epi8(views, _mm256_set1_epi8(4)),
                         _mm256_set_m128i(load(kViews.two[1]), load(kViews.two[0]))));
    const __m128i weighedLast =
        _mm_add_epi8(_mm_maddubs_epi16(last, load(kViews.weight[2])),
                     _mm_and_si128(_mm_cmpgt_epi8(last, _mm_set1_epi8(4)), load(kViews.two[2])));
    // The sums of each view's two halves; the last view's in the second
    // word of the first lane, where the first view's second half was.
    __m256i sums = _mm256_sad_epu8(weighed, _mm256_setzero_si256());
    const __m128i sumLast = _mm_sad_epu8(weighedLast, _mm_setzero_si128());
    sums = _mm256_add_epi64(sums, _mm256_unpackhi_epi64(sums, sums));
    sums = _mm256_blend_epi32(sums, _mm256_castsi128_si256(_mm_add_epi64(sumLast, _mm_slli_si128(sumLast, 8))), 0x0C);
    // Each sum (below 256) a multiple of 10: its tenth, times 10, is itself.
    const __m256i tenths = _mm256_mulhi_epu16(sums, _mm256_set1_epi16(6554));
    const __m256i right = _mm256_cmpeq_epi16(_mm256_mullo_epi16(tenths, _mm256_set1_epi16(10)), sums);
    constexpr unsigned kFirstWords = 0x00030303u; // the low word of words 0, 1 and 2
    return (static_cast<unsigned>(_mm256_movemask_epi8(right)) & kFirstWords) == kFirstWords;
}

struct Avx2Kernel {
    CMC7_AVX2 static LineEnds Look(const char* at, std::size_t avail) noexcept
    {
        const Avx2Window w = LookAvx2(at, avail);
        return {w.cr, w.lf};
    }
    // Only a line that may pass 255 bytes, or a last one without an end, is
    // judged alone: the SSSE3 way.
    CMC7_AVX2 static bool Valid(const char* at, std::size_t n, std::size_t /*room*/) noexcept
    {
        return ValidBandSsse3({at, n});
    }
    CMC7_AVX2 static LineEnds Stream(const char* at, std::size_t avail, char* to, std::uint64_t& digits) noexcept
    {
        return StreamAvx2(at, avail, to, digits);
    }
    CMC7_AVX2 static bool Weigh(const char* band) noexcept { return WeighAvx2(band); }
};

CMC7_AVX2 __attribute__((flatten)) TCMC7::Contagem LinesAvx2(std::string_view block, bool& crAtEnd, std::vector<std::uint8_t>* verdicts)
    CMC7_STREAMED_LINES_OF(Avx2Kernel)

CMC7_AVX2 __attribute__((flatten)) std::size_t EndsAvx2(const char* p, std::size_t size, std::uint64_t* masks,
                                                       bool& crAtEnd) noexcept
{
    return MarkEnds<Avx2Kernel>(p, size, masks, crAtEnd);
}

// ---- The AVX-512 VBMI2 way ---------------------------------------------------------

// The layout the verdict is taken in: the digits of each span, weight 2 on
// the last, then its check digit, sixteen bytes a span in kCheckDigits
// order.  `from` says which packed digit each byte takes (63, always zero,
// where none); `two` marks the bytes at weight 2.
struct SpanLayout {
    std::array<std::uint8_t, 64> from{};
    std::uint64_t two = 0;
    constexpr SpanLayout()
    {
        for (auto& f : from) {
            f = 63;
        }
        for (std::size_t k = 0; k < kCheckDigits.size(); ++k) {
            const CheckDigitSpan& c = kCheckDigits[k];
            std::size_t at = 16 * k;
            for (unsigned p = c.first; p <= c.last; ++p, ++at) {
                from[at] = static_cast<std::uint8_t>(p - 1);
                if ((c.last - p) % 2 == 0) {
                    two |= 1ULL << at;
                }
            }
            from[at] = static_cast<std::uint8_t>(c.at - 1);
        }
    }
};
constexpr SpanLayout kLayout{};
static_assert(kCheckDigits.size() <= 4);

// A digit's share at weight 2: twice it, folded (0 2 4 6 8 1 3 5 7 9).
struct DoubledTable {
    std::array<std::uint8_t, 64> of{};
    constexpr DoubledTable()
    {
        for (unsigned v = 0; v < 10; ++v) {
            of[v] = static_cast<std::uint8_t>(2 * v > 9 ? 2 * v - 9 : 2 * v);
        }
    }
};
constexpr DoubledTable kDoubled{};

// kTens (above) gives whether each sum is a multiple of 10: a span's sum
// here is at most 11 x 9, within its first 128 entries.

CMC7_AVX512 inline __m512i Load512(const std::uint8_t* bytes) noexcept
{
    return _mm512_loadu_si512(bytes);
}

// The 64 bytes from `at`, of which `avail` are the caller's, read with one
// masked load (zeros past them), and their CR and LF bytes.
struct Avx512Window {
    std::uint64_t cr, lf;
    __m512i bytes;
};
CMC7_AVX512 inline Avx512Window LookAvx512(const char* at, std::size_t avail) noexcept
{
    Avx512Window w;
    // A plain load where all 64 are the caller's: quicker than a masked one.
    w.bytes = avail >= 64 ? _mm512_loadu_si512(at)
                          : _mm512_maskz_loadu_epi8(_bzhi_u64(~0ULL, static_cast<unsigned>(avail)), at);
    w.cr = _mm512_cmpeq_epi8_mask(w.bytes, _mm512_set1_epi8('\r'));
    w.lf = _mm512_cmpeq_epi8_mask(w.bytes, _mm512_set1_epi8('\n'));
    return w;
}

// The digits among the first n bytes (n <= 64) of the bytes: their values
// in `values`, their bits returned.
CMC7_AVX512 inline std::uint64_t DigitsAvx512(__m512i bytes, std::size_t n, __m512i& values) noexcept
{
    values = _mm512_sub_epi8(bytes, _mm512_set1_epi8('0'));
    return _mm512_mask_cmple_epu8_mask(_bzhi_u64(~0ULL, static_cast<unsigned>(n)), values, _mm512_set1_epi8(9));
}

// Whether the digit values packed to the front of `packed` have their
// three check digits right, when there are 30 of them.
CMC7_AVX512 inline bool RightAvx512(__m512i packed) noexcept
{
    // (The masked forms throughout: GCC's plain forms start from an
    // "undefined" vector that its own warnings then flag.)
    const __m512i laid = _mm512_maskz_permutexvar_epi8(~0ULL, Load512(kLayout.from.data()), packed);
    const __m512i weighed = _mm512_mask_permutexvar_epi8(laid, kLayout.two, laid, Load512(kDoubled.of.data()));
    __m512i sums = _mm512_sad_epu8(weighed, _mm512_setzero_si512());
    sums = _mm512_add_epi64(sums, _mm512_bsrli_epi128(sums, 8));
    // Each span's sum is now the first byte of its sixteen.
    const __m512i tens = _mm512_permutex2var_epi8(Load512(kTens.of.data()), sums, Load512(kTens.of.data() + 64));
    constexpr std::uint64_t firsts = 0x0000000100010001ULL;
    return (_mm512_test_epi8_mask(tens, tens) & firsts) == firsts;
}

CMC7_AVX512 inline bool ValidInAvx512(__m512i bytes, std::size_t n) noexcept
{
    __m512i values;
    const std::uint64_t digits = DigitsAvx512(bytes, n, values);
    // Judged whatever the count, and the count checked last: a branch on it
    // would be mispredicted on every batch's mix of good and bad lines.
    const bool thirty = std::popcount(digits) == static_cast<int>(TCMC7::BandDigits);
    return static_cast<bool>(static_cast<int>(thirty)
                             & static_cast<int>(RightAvx512(_mm512_maskz_compress_epi8(digits, values))));
}

CMC7_AVX512 inline bool ValidAvx512(const char* at, std::size_t n, std::size_t room) noexcept
{
    if (n > 64) {
        return ValidBandSsse3({at, n});
    }
    return ValidInAvx512(LookAvx512(at, room).bytes, n);
}

CMC7_AVX512 TCMC7::Leitura ReadBandAvx512(std::string_view text) noexcept
{
    if (text.size() > 64) {
        return ReadBandSsse3(text);
    }
    TCMC7::Leitura r;
    __m512i values;
    const std::uint64_t digits = DigitsAvx512(LookAvx512(text.data(), text.size()).bytes, text.size(), values);
    r.Digitos = static_cast<std::size_t>(std::popcount(digits));
    if (r.Digitos == TCMC7::BandDigits) {
        const __m512i packed = _mm512_add_epi8(_mm512_maskz_compress_epi8(digits, values), _mm512_set1_epi8('0'));
        FinishLine(r, _mm512_maskz_extracti32x4_epi32(0xF, packed, 0), _mm512_maskz_extracti32x4_epi32(0xF, packed, 1));
    }
    return r;
}

CMC7_AVX512 bool ValidBandAvx512(std::string_view text) noexcept
{
    return ValidAvx512(text.data(), text.size(), text.size());
}

// ReadingWay::digits: the digits packed once, written out and judged.
CMC7_AVX512 inline unsigned BandDigitsAvx512(const char* at, std::size_t n, std::size_t room, char* band) noexcept
{
    if (n > 64) {
        return BandDigitsByReading<ReadBandSsse3>(at, n, room, band);
    }
    __m512i values;
    const std::uint64_t digits = DigitsAvx512(LookAvx512(at, room).bytes, n, values);
    const auto count = static_cast<unsigned>(std::popcount(digits));
    const __m512i packed = _mm512_maskz_compress_epi8(digits, values);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(band),
                        _mm256_add_epi8(_mm512_maskz_extracti64x4_epi64(0xF, packed, 0), _mm256_set1_epi8('0')));
    const bool right = RightAvx512(packed);
    return count | static_cast<unsigned>(static_cast<int>(count == TCMC7::BandDigits) & static_cast<int>(right)) << 8;
}

CMC7_AVX512 __attribute__((flatten)) void DigitsOfLinesAvx512(const char* const* begin, const std::size_t* size,
                                                             std::size_t count, const char* end, char* band,
                                                             std::size_t stride, unsigned* got) noexcept
    CMC7_DIGITS_OF_LINES(BandDigitsAvx512)

// Byte k holds k: compressed under a mask of line ends, their offsets.
struct Iota {
    std::array<std::uint8_t, 64> of{};
    constexpr Iota()
    {
        for (unsigned k = 0; k < 64; ++k) {
            of[k] = static_cast<std::uint8_t>(k);
        }
    }
};
constexpr Iota kIota{};

struct Avx512Kernel {
    // The line ends' offsets compressed to the front and widened, 32 written
    // whatever the count, 32 more in the rare 64 bytes that hold more.
    CMC7_AVX512 static void List(std::uint64_t bits, std::size_t at, std::uint16_t* out) noexcept
    {
        const __m512i offsets = _mm512_maskz_compress_epi8(bits, Load512(kIota.of.data()));
        const __m512i base = _mm512_set1_epi16(static_cast<short>(at));
        const auto store = [&](std::uint16_t* to, __m256i bytes) CMC7_AVX512 {
            _mm512_storeu_si512(to, _mm512_add_epi16(_mm512_cvtepu8_epi16(bytes), base));
        };
        store(out, _mm512_maskz_extracti64x4_epi64(0xF, offsets, 0));
        if (std::popcount(bits) > 32) [[unlikely]] {
            store(out + 32, _mm512_maskz_extracti64x4_epi64(0xF, offsets, 1));
        }
    }
    CMC7_AVX512 static LineEnds Look(const char* at, std::size_t avail) noexcept
    {
        const Avx512Window w = LookAvx512(at, avail);
        return {w.cr, w.lf};
    }
    CMC7_AVX512 static bool Valid(const char* at, std::size_t n, std::size_t room) noexcept
    {
        return ValidAvx512(at, n, room);
    }
};

CMC7_AVX512 __attribute__((flatten)) TCMC7::Contagem LinesAvx512(std::string_view block, bool& crAtEnd,
                                        std::vector<std::uint8_t>* verdicts) CMC7_LINES_OF(Avx512Kernel)

CMC7_AVX512 __attribute__((flatten)) std::size_t EndsAvx512(const char* p, std::size_t size, std::uint64_t* masks,
                                                           bool& crAtEnd) noexcept
{
    return MarkEnds<Avx512Kernel>(p, size, masks, crAtEnd);
}

#endif // CMC7_WIDE_WAYS

#if defined(CMC7_WIDE_WAYS)

std::array<ReadingWay, 4> AvailableWays() noexcept
{
    // The processor's features may be asked for before libgcc's own
    // start-up has read them (a static object's constructor that reads a
    // band): read them now.
    __builtin_cpu_init();
    const bool ssse3 = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
    const bool avx2 = ssse3 && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2");
    const bool avx512 = avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi")
        && __builtin_cpu_supports("avx512vbmi2");
    return {{
        {"portable", ReadBandPortable, ValidBandPortable, BandDigitsByReading<ReadBandPortable>,
         DigitsOfLinesPortable, LinesPortable, EndsPortable, true},
        {"ssse3", ReadBandSsse3, ValidBandSsse3, BandDigitsByReading<ReadBandSsse3>, DigitsOfLinesSsse3,
         LinesSsse3, EndsSsse3, ssse3},
        // A band text alone is read the SSSE3 way (see ValidAvx2).
        {"avx2", ReadBandSsse3, ValidBandSsse3, BandDigitsByReading<ReadBandSsse3>, DigitsOfLinesSsse3, LinesAvx2,
         EndsAvx2, avx2},
        {"avx512vbmi2", ReadBandAvx512, ValidBandAvx512, BandDigitsAvx512, DigitsOfLinesAvx512, LinesAvx512,
         EndsAvx512, avx512},
    }};
}

#elif defined(CMC7_SSSE3_WAY)

std::array<ReadingWay, 2> AvailableWays() noexcept
{
    return {{
        {"portable", ReadBandPortable, ValidBandPortable, BandDigitsByReading<ReadBandPortable>,
         DigitsOfLinesPortable, LinesPortable, EndsPortable, true},
        // Compiled in only where SIMD is.
        {"ssse3", ReadBandSsse3, ValidBandSsse3, BandDigitsByReading<ReadBandSsse3>, DigitsOfLinesSsse3,
         LinesSsse3, EndsSsse3, true},
    }};
}

#else

std::array<ReadingWay, 1> AvailableWays() noexcept
{
    return {{{"portable", ReadBandPortable, ValidBandPortable, BandDigitsByReading<ReadBandPortable>,
              DigitsOfLinesPortable, LinesPortable, EndsPortable, true}}};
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

// Reading a band text in one pass, in several ways with identical answers:
// a portable one and ones with vector instructions (SSSE3, AVX2 with BMI2,
// AVX-512 VBMI2 on x86; WebAssembly SIMD through Emscripten's SSSE3
// headers), the fastest that the processor has chosen once at run time.
// Each way also judges a band's validity alone, and a whole buffer of
// lines, finding the line ends 64 bytes at a time.
#pragma once

#include "CMC7.h"

#include <span>
#include <string_view>
#include <vector>

namespace cmc7_detail {

// Band digits that each check digit covers and where it stands (from 1):
// position 8 covers 9-18, position 19 covers 1-7, position 30 covers 20-29.
struct CheckDigitSpan {
    std::uint8_t at, first, last;
};
inline constexpr std::array<CheckDigitSpan, 3> kCheckDigits = {{{8, 9, 18}, {19, 1, 7}, {30, 20, 29}}};

struct ReadingWay {
    const char* name;
    // Everything the band text says (TCMC7::LeBanda).
    TCMC7::Leitura (*read)(std::string_view text) noexcept;
    // Only whether it is a valid band (TCMC7::ValidaCMC7).
    bool (*valid)(std::string_view text) noexcept;
    // The digits of the n bytes at `at`, of which `room` may be read, for
    // a row of a report: writes 32 bytes at `band`, the first 30 the band's
    // digits when there are 30 of them (the rest unspecified), and returns
    // how many digits there are among the first 255 bytes (the low 8 bits)
    // and, as 0x100, whether they make a valid band.  The digits come from
    // the same packing that judged them; the check digits a reading would
    // give are left to `read`.
    unsigned (*digits)(const char* at, std::size_t n, std::size_t room, char* band) noexcept;
    // The same for `count` lines at once, line k the size[k] bytes at
    // begin[k] (all within a text that ends at `end`): its 32 bytes written
    // at band + k * stride, its count and verdict in got[k].
    void (*digitsOfLines)(const char* const* begin, const std::size_t* size, std::size_t count, const char* end,
                          char* band, std::size_t stride, unsigned* got) noexcept;
    // The lines of a block, as TCMC7::ValidaLinhas and TCMC7::ContaLinhas
    // take them: `crAtEnd` says on entry whether the byte before the block
    // was CR and on return whether the block's last byte is.  One verdict
    // per line is appended to `verdicts` unless it is null.
    TCMC7::Contagem (*lines)(std::string_view block, bool& crAtEnd, std::vector<std::uint8_t>* verdicts);
    // The line ends of the `size` bytes at p, as TCMC7::MarcaFinsDeLinha
    // gives them: a mask per 64 bytes, `crAtEnd` as for `lines`.
    std::size_t (*ends)(const char* p, std::size_t size, std::uint64_t* masks, bool& crAtEnd) noexcept;
    bool available; // whether this processor can run it
};

// Every way, the portable one first, then from the slowest to the fastest.
std::span<const ReadingWay> ReadingWays() noexcept;
// The fastest way this processor can run.
const ReadingWay& BestReadingWay() noexcept;

} // namespace cmc7_detail

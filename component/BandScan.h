// Reading a band text in one pass, in several ways with identical answers:
// a portable one and one with SSSE3 vector instructions (x86, or
// WebAssembly SIMD through Emscripten), the fastest that the processor has
// chosen once at run time.
#pragma once

#include "CMC7.h"

#include <span>
#include <string_view>

namespace cmc7_detail {

// Band digits that each check digit covers and where it stands (from 1):
// position 8 covers 9-18, position 19 covers 1-7, position 30 covers 20-29.
struct CheckDigitSpan {
    std::uint8_t at, first, last;
};
inline constexpr std::array<CheckDigitSpan, 3> kCheckDigits = {{{8, 9, 18}, {19, 1, 7}, {30, 20, 29}}};

struct ReadingWay {
    const char* name;
    TCMC7::Leitura (*read)(std::string_view text) noexcept;
    bool available; // whether this processor can run it
};

// Every way, the portable one first.
std::span<const ReadingWay> ReadingWays() noexcept;
// The fastest way this processor can run.
const ReadingWay& BestReadingWay() noexcept;

} // namespace cmc7_detail

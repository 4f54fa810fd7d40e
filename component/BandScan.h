// Reading a band text in one pass, two ways with identical answers: a
// portable one, and one with x86 vector instructions (SSSE3), chosen at run
// time when the processor has them.
#pragma once

#include "CMC7.h"

#include <string_view>

namespace cmc7_detail {

// Band digits that each check digit covers and where it stands (from 1):
// position 8 covers 9-18, position 19 covers 1-7, position 30 covers 20-29.
struct CheckDigitSpan {
    std::uint8_t at, first, last;
};
inline constexpr std::array<CheckDigitSpan, 3> kCheckDigits = {{{8, 9, 18}, {19, 1, 7}, {30, 20, 29}}};

TCMC7::Leitura ReadBandPortable(std::string_view text) noexcept;
// Only where the processor has SSSE3 and POPCNT (see HasVectorReading).
TCMC7::Leitura ReadBandVector(std::string_view text) noexcept;
// Whether ReadBandVector can run here.
bool HasVectorReading() noexcept;

} // namespace cmc7_detail

// Internal helpers of the band engine: short texts and the band digit string.
#pragma once

#include "CMC7.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace cmc7_detail {

// The first 255 bytes of a text, as every short-text argument is taken.
constexpr std::string_view ShortText(std::string_view text) noexcept
{
    return text.substr(0, TCMC7::ShortTextMax);
}

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// The digit characters of a band text, kept on the stack so that reading a
// band allocates nothing.
class DigitString {
public:
    explicit DigitString(std::string_view text) noexcept
    {
        for (const char c : ShortText(text)) {
            if (IsDigit(c)) {
                digits_[size_++] = c;
            }
        }
    }
    std::string_view view() const noexcept { return {digits_.data(), size_}; }
    bool isBand() const noexcept { return size_ == TCMC7::BandDigits; }
    // Band digits first..last, counted from 1 as the band layout counts them.
    std::string_view positions(std::size_t first, std::size_t last) const noexcept
    {
        return view().substr(first - 1, last - first + 1);
    }

private:
    std::array<char, TCMC7::ShortTextMax> digits_{};
    std::size_t size_ = 0;
};

} // namespace cmc7_detail

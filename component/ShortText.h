// Internal helpers of the band engine: short texts and the band digit string.
#pragma once

#include "CMC7.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace cmc7_detail {

// The first 255 bytes of a text, as every short-text argument is taken.
constexpr std::string_view ShortText(std::string_view text) noexcept
{
    return text.substr(0, TCMC7::ShortTextMax);
}

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Sum of the first two decimal digits of a product above 9: the two digits
// of 10..99, and only the first two of 100..254 (the last one is not counted).
constexpr int FoldProduct(int p) noexcept
{
    if (p >= 100) {
        return p / 100 + (p / 10) % 10;
    }
    return p / 10 + p % 10;
}

// The check digit of a modulus-m rule: m minus the truncating remainder,
// "0" when that is 10 or more (remainder 0 and every negative sum).
inline char Complement(int sum, int modulus) noexcept
{
    const int d = modulus - sum % modulus;
    return d < 10 ? static_cast<char>('0' + d) : '0';
}

// What a character adds to the modulus-10 sum at weight 1 and at weight 2:
// its digit value times the weight, folded when above 9.  Tabulated for all
// 256 bytes, since the band is checked once per line of a batch.
struct Modulo10Table {
    std::array<std::int16_t, 256> weight1{}, weight2{};
    constexpr Modulo10Table()
    {
        for (int code = 0; code < 256; ++code) {
            const int value = static_cast<std::int8_t>(static_cast<unsigned char>(code - 48));
            const int doubled = 2 * value;
            weight1[static_cast<std::size_t>(code)] =
                static_cast<std::int16_t>(value > 9 ? FoldProduct(value) : value);
            weight2[static_cast<std::size_t>(code)] =
                static_cast<std::int16_t>(doubled > 9 ? FoldProduct(doubled) : doubled);
        }
    }
};
inline constexpr Modulo10Table kModulo10{};

// The modulus-10 check digit of a short text (weights 2, 1, 2, ... from the
// last character).
inline char Modulo10(std::string_view text) noexcept
{
    int sum = 0;
    std::size_t i = text.size();
    while (i >= 2) {
        sum += kModulo10.weight2[static_cast<unsigned char>(text[i - 1])];
        sum += kModulo10.weight1[static_cast<unsigned char>(text[i - 2])];
        i -= 2;
    }
    if (i == 1) {
        sum += kModulo10.weight2[static_cast<unsigned char>(text[0])];
    }
    return Complement(sum, 10);
}

// The digit characters of a band text, kept on the stack so that reading a
// band allocates nothing.
class DigitString {
public:
    explicit DigitString(std::string_view text) noexcept
    {
        text = ShortText(text);
        const char* bytes = text.data();
        const std::size_t n = text.size();
        std::size_t i = 0;
        // Runs of eight digits, common in a band, are copied whole.
        for (; i + 8 <= n; i += 8) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, 8);
            if (AllDigits(word)) {
                std::memcpy(digits_.data() + size_, bytes + i, 8);
                size_ += 8;
            } else {
                Keep(bytes + i, 8);
            }
        }
        // The last few bytes: when the final eight are all digits, the
        // ones before the tail were the last digits kept, so rewriting the
        // whole word in place appends the tail with them unchanged.
        const std::size_t tail = n - i;
        if (tail > 0 && n >= 8) {
            std::uint64_t last = 0;
            std::memcpy(&last, bytes + n - 8, 8);
            if (AllDigits(last)) {
                std::memcpy(digits_.data() + size_ - (8 - tail), &last, 8);
                size_ += tail;
                return;
            }
        }
        Keep(bytes + i, tail);
    }
    std::string_view view() const noexcept { return {digits_.data(), size_}; }
    bool isBand() const noexcept { return size_ == TCMC7::BandDigits; }
    // Band digits first..last, counted from 1 as the band layout counts them.
    std::string_view positions(std::size_t first, std::size_t last) const noexcept
    {
        return view().substr(first - 1, last - first + 1);
    }

private:
    // Whether all eight bytes are "0" to "9": high nibble 3, low nibble at
    // most 9 (adding 6 to a low nibble carries into the high one only above 9).
    static bool AllDigits(std::uint64_t word) noexcept
    {
        constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0ULL;
        constexpr std::uint64_t low = 0x0F0F0F0F0F0F0F0FULL;
        return (word & high) == 0x3030303030303030ULL
            && (((word & low) + 0x0606060606060606ULL) & high) == 0;
    }
    // Branch-free: every byte is stored, and kept only if it is a digit.
    void Keep(const char* bytes, std::size_t n) noexcept
    {
        for (std::size_t k = 0; k < n; ++k) {
            digits_[size_] = bytes[k];
            size_ += static_cast<std::size_t>(IsDigit(bytes[k]));
        }
    }

    // Left uninitialised: only the first size_ bytes are ever read.
    std::array<char, TCMC7::ShortTextMax> digits_;
    std::size_t size_ = 0;
};

} // namespace cmc7_detail

/*
 * Converts text one character at a time between Unicode and single bytes. Values outside 0x80 to
 * 0x9F map to themselves, and one table serves that block both ways: indexed by byte, or searched
 * by code point.
 */
#include "Windows1252.h"

#include <algorithm>
#include <array>

namespace windows1252 {
namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

char32_t ToCodePoint(char byte) noexcept
{
    // Where char is signed, a byte such as 0x93 would be negative; as unsigned it gives index 19,
    // U+201C.
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x80 && b <= 0x9F ? kHighControls[b - 0x80U] : char32_t{b};
}

char FromCodePoint(char32_t cp) noexcept
{
    // U+0080 to U+009F are left to the table, which holds only five of them.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        return static_cast<char>(static_cast<unsigned char>(cp));
    }
    const auto* it = std::find(kHighControls.begin(), kHighControls.end(), cp);
    if (it != kHighControls.end()) {
        return static_cast<char>(0x80 + (it - kHighControls.begin()));
    }
    return '?';
}

std::string FromUnicode(std::u32string_view text, std::size_t maxBytes)
{
    // Cutting code points first is enough, as each yields exactly one byte.
    text = text.substr(0, maxBytes);
    std::string bytes;
    bytes.reserve(text.size());
    for (const char32_t cp : text) {
        bytes += FromCodePoint(cp);
    }
    return bytes;
}

std::u32string ToUnicode(std::string_view bytes)
{
    std::u32string text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        text += ToCodePoint(b);
    }
    return text;
}

} // namespace windows1252

// Conversion between the screen's Unicode and the engine's Windows-1252
// bytes.  The block 0x80-0x9F is Windows-1252's own (euro sign, curly
// quotes...), not Latin-1's control characters; its five unassigned codes
// stand for the control characters of the same number, as Windows maps them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace windows1252 {

// The Windows-1252 byte of a code point; '?' where the code page has none.
char FromCodePoint(char32_t cp) noexcept;
// The code point of a Windows-1252 byte.
char32_t ToCodePoint(char byte) noexcept;

// At most maxBytes bytes of the text, each code point becoming one byte.
std::string FromUnicode(std::u32string_view text, std::size_t maxBytes = std::string::npos);
std::u32string ToUnicode(std::string_view bytes);

} // namespace windows1252

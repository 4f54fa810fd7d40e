// The top line's fields as the window leaves them: fixed-width numbers
// zero-filled on the left, the account prefix trimmed of blanks.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace cli {

// Zeros on the left up to width characters, at most twelve of them; a text
// already as long is left as it is.
inline std::string ZeroFill(std::string_view text, std::size_t width)
{
    if (text.size() >= width) {
        return std::string(text);
    }
    return std::string(std::min<std::size_t>(width - text.size(), 12), '0') + std::string(text);
}

// Without the control characters and spaces (codes 0 to 32) at either end.
inline std::string_view TrimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace cli

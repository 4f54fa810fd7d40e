// Helpers shared by the tool's fuzz targets.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

inline void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// An anonymous regular file holding `content`, positioned at its start.
inline int MemoryFile(std::string_view content)
{
    const int fd = ::memfd_create("cmc7-fuzz", MFD_CLOEXEC);
    Check(fd >= 0);
    Check(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    Check(::lseek(fd, 0, SEEK_SET) == 0);
    return fd;
}

// Everything written to a memory file so far.
inline std::string ReadBack(int fd)
{
    std::string text;
    Check(::lseek(fd, 0, SEEK_SET) == 0);
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// The lines of a text as the tool splits them: at LF, at CR, or at CR LF
// (one ending), a last line without one still a line.  Written a byte at a
// time, apart from the tool's scanning.
template <class F>
void Lines(std::string_view text, F&& f)
{
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            f(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < text.size()) {
        f(text.substr(start));
    }
}

// Whether the bytes are well-formed UTF-8, decoding each sequence and
// checking its value rather than its bytes' ranges.
inline bool WellFormedUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            return false;
        }
        std::uint32_t cp = n == 1 ? c : c & (0x7FU >> n);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (b & 0x3FU);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += n;
    }
    return true;
}

} // namespace fuzz

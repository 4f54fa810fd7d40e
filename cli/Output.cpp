#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace cli {

void WriteFully(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EPIPE) {
                std::_Exit(kExitBrokenPipe);
            }
            std::fprintf(stderr, "cmc7: erro de escrita: %s\n", std::strerror(errno));
            std::_Exit(2);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Output::Write(std::string_view bytes)
{
    constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    if (buffer_.size() + bytes.size() > kFlushAt) {
        Flush();
        if (bytes.size() > kFlushAt) {
            WriteFully(fd_, bytes);
            return;
        }
    }
    buffer_ += bytes;
}

void Output::Flush()
{
    WriteFully(fd_, buffer_);
    buffer_.clear();
}

} // namespace cli

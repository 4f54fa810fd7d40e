/*
 * Gathers small pieces and sends them through a write loop that either finishes or ends the
 * process, so callers see no error.
 */
#include "Output.h"

#include "SystemErrors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace cli {

void WriteFully(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                // Nothing was taken, so the same bytes are tried again.
                continue;
            }
            if (errno == EPIPE) {
                std::_Exit(kExitBrokenPipe);
            }
            std::fprintf(stderr, "cmc7: erro de escrita: %s\n", ErrnoText(errno).c_str());
            std::_Exit(2);
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

void Output::Write(std::string_view bytes)
{
    // Small pieces are gathered; large ones (a batch of rows) go straight out.
    constexpr std::size_t kDirect = std::size_t{64} << 10;
    if (bytes.size() >= kDirect) {
        // Bytes gathered earlier go first, or the output would lose its order.
        Flush();
        WriteFully(fd_, bytes);
        return;
    }
    // With 60000 bytes held, 6000 more would pass 65536, so the 60000 leave first.
    if (buffer_.size() + bytes.size() > kDirect) {
        Flush();
    }
    buffer_ += bytes;
}

void Output::Flush()
{
    WriteFully(fd_, buffer_);
    buffer_.clear();
}

} // namespace cli

// Fuzzes the tool's line reading and judging: any bytes, read in blocks of
// any size, give exactly one row per line, and each row agrees with the
// engine's own operations on that line.
#include "BandReport.h"
#include "CMC7.h"
#include "LineReader.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

} // namespace

// The first byte picks the block size and the rest is the input. The expected lines are worked out
// first, then compared in order with what the reader hands over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // Blocks of 1 to 64 bytes make lines straddle reads, down to one byte at a time.
    const std::size_t block = 1 + data[0] % 64;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);

    // What each line should read as.
    std::vector<std::string> expected;
    // A final line without LF still counts, while an LF at the very end adds no empty line: "a\nb"
    // and "a\nb\n" both give two.
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::string line = input.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        expected.push_back(line.substr(0, 255));
        start = end + 1;
    }

    int fds[2];
    Check(::pipe(fds) == 0);
    Check(::write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
    ::close(fds[1]);
    cli::LineReader reader(fds[0], block);
    cli::LineBatch batch;
    // Counts lines across all batches, so it must not restart with each one.
    std::size_t n = 0;
    while (reader.Next(batch)) {
        cli::ForEachLine(batch.text(), [&](std::string_view line) {
            // Stops a surplus line before it indexes past the end; a missing one shows in the
            // final count.
            Check(n < expected.size());
            // Only the first 255 bytes are compared, so this holds whether or not the reader
            // passes on the rest of a longer line.
            Check(line.substr(0, 255) == expected[n]);
            const cli::Verdict v = cli::Judge(line);
            Check(v.valid == TCMC7::ValidaCMC7(line));
            // A reason must be present exactly when the band is invalid.
            Check(v.reason.empty() == v.valid);
            if (v.hasParts) {
                Check(v.compe == TCMC7::ExtraiCompe(line) && v.banco == TCMC7::ExtraiBanco(line)
                      && v.agencia == TCMC7::ExtraiAgencia(line) && v.cheque == TCMC7::ExtraiCheque(line)
                      && v.conta == TCMC7::ExtraiConta(line));
            } else {
                // Without parts, the engine must refuse to extract a field from the same line too.
                Check(TCMC7::ExtraiCompe(line) == TCMC7::InvalidPart);
            }
            ++n;
        });
    }
    ::close(fds[0]);
    Check(reader.Error() == 0);
    Check(n == expected.size());
    return 0;
}

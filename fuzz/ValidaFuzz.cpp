// Fuzzes cmc7 valida's pipeline: any bytes, from a mapped file or through a
// pipe, cut into batches of any size, judged on a pool of workers or on the
// caller's thread with any number of batches in flight and rows cut into
// pieces of any size, give exactly one row per line, numbered in order, as
// the engine reads that line; and the totals and the line count agree.
#include "BandReport.h"
#include "CMC7.h"
#include "FuzzSupport.h"
#include "LineReader.h"
#include "OrderedWorkers.h"
#include "Output.h"
#include "Valida.h"

#include <vector>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 6) {
        return 0;
    }
    static cli::OrderedWorkers pool(2);
    static cli::OrderedWorkers serial(0);
    cli::ValidaOptions options;
    options.format = static_cast<cli::Format>(data[0] % 3);
    options.onlyInvalid = (data[0] & 4) != 0;
    options.countOnly = (data[0] & 8) != 0;
    options.withFile = (data[0] & 16) != 0;
    const bool throughPipe = (data[0] & 32) != 0;
    cli::OrderedWorkers& workers = (data[0] & 64) != 0 ? serial : pool;
    options.batchBytes = 1 + data[1] % 128U;
    options.longLine = 1 + data[2] % 512U;
    options.readBlock = 1 + data[3] % 64U;
    // A file mapped or read in blocks (a pipe is always read).
    options.reading = (data[0] & 128) != 0 ? cli::FileReading::Read : cli::FileReading::Map;
    options.fileBlock = 1 + data[3] / 4U;
    options.rowsMax = 1 + data[4] * 8U;
    options.inFlight = 1 + data[5] % 6U;
    const std::string_view input(reinterpret_cast<const char*>(data) + 6, size - 6);

    // What the rows should be.
    const std::string file = "lote\t\"1\",\xE9.txt";
    const std::string fileColumn = options.withFile ? cli::FileColumn(options.format, file) : "";
    std::string expected;
    cli::ValidaTotals want;
    std::uint64_t naiveEnds = 0; // LF bytes, and CR bytes not followed by an LF
    for (std::size_t i = 0; i < input.size(); ++i) {
        naiveEnds += input[i] == '\n' || (input[i] == '\r' && (i + 1 == input.size() || input[i + 1] != '\n')) ? 1U : 0U;
    }
    fuzz::Lines(input, [&](std::string_view line) {
        const TCMC7::Leitura r = TCMC7::LeBanda(line);
        ++want.lines;
        want.valid += r.Valida ? 1U : 0U;
        if (!options.countOnly && !(options.onlyInvalid && r.Valida)) {
            cli::AppendRow(expected, options.format, fileColumn, want.lines, r);
        }
    });
    TCMC7::FinsDeLinha ends;
    ends.Acha(input);
    Check(ends.Linhas() == want.lines);
    Check(want.lines == naiveEnds + (!input.empty() && input.back() != '\n' && input.back() != '\r' ? 1U : 0U));

    int in = -1;
    if (throughPipe) {
        int fds[2];
        Check(::pipe(fds) == 0);
        Check(::write(fds[1], input.data(), input.size()) == static_cast<ssize_t>(input.size()));
        ::close(fds[1]);
        in = fds[0];
    } else {
        in = fuzz::MemoryFile(input);
    }
    const int outFd = fuzz::MemoryFile("");
    cli::ValidaTotals got;
    {
        cli::Output out(outFd);
        Check(cli::ValidateInput(in, file, options, workers, out, got) == 0);
    }
    Check(got.lines == want.lines && got.valid == want.valid);
    Check(fuzz::ReadBack(outFd) == expected);
    ::close(in);
    ::close(outFd);
    return 0;
}

// valida's reading of one input, mapped, read or through a pipe, cut into batches
// of every small size: each line end (LF, CR or CR LF) gives exactly one
// row, whichever batch or read the CR and the LF of a CR LF fall in.
#include "BandReport.h"
#include "CMC7.h"
#include "OrderedWorkers.h"
#include "Output.h"
#include "Valida.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

// The lines of a text, a byte at a time.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
            open = false;
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += text[i];
            open = true;
        }
    }
    if (open) {
        lines.push_back(line);
    }
    return lines;
}

std::string ReadBack(int fd)
{
    std::string text;
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
        text.append(buf, static_cast<std::size_t>(n));
    }
    return text;
}

// The rows of one input judged with the given batch sizes.
std::string Rows(const std::string& input, bool throughPipe, const cli::ValidaOptions& options,
                 cli::OrderedWorkers& workers, cli::ValidaTotals& totals)
{
    int in = -1;
    if (throughPipe) { // inputs here fit in a pipe's buffer
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        EXPECT_EQ(::write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::close(fds[1]);
        in = fds[0];
    } else {
        in = ::memfd_create("valida-input", 0);
        EXPECT_EQ(::write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        ::lseek(in, 0, SEEK_SET);
    }
    const int out = ::memfd_create("valida-rows", 0);
    {
        cli::Output output(out);
        EXPECT_EQ(cli::ValidateInput(in, "x", options, workers, output, totals), 0);
    }
    std::string rows = ReadBack(out);
    ::close(in);
    ::close(out);
    return rows;
}

TEST(ValidaInput, EveryLineEndGivesOneRowWhateverTheBatches)
{
    const std::string band = "<23728624<0480001735>900009826421:";
    const std::string inputs[] = {
        band + "\r" + band + "\r\n" + band + "\n" + band,
        "\r\n\r\n\r\r\n\n\r",
        band + "\r\r\n\n\r" + band + "\r\n",
        std::string(300, '7') + "\r\n" + band + "\r" + std::string(600, ' ') + band + "\r\n" + band,
        "1\r\n22\r\n333\r\n4444\r\n55555\r\n666666\r\n" + band + "\r\n",
    };
    cli::OrderedWorkers serial(0), pool(2);
    for (const std::string& input : inputs) {
        const std::vector<std::string> lines = Lines(input);
        std::string expected;
        std::uint64_t valid = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const TCMC7::Leitura r = TCMC7::LeBanda(lines[i]);
            valid += r.Valida ? 1U : 0U;
            cli::AppendRow(expected, cli::Format::Tsv, "", i + 1, r);
        }
        // A file mapped, a file read in blocks, a pipe.
        for (const cli::FileReading reading : {cli::FileReading::Map, cli::FileReading::Read, cli::FileReading::Choose}) {
            const bool throughPipe = reading == cli::FileReading::Choose;
            for (const std::size_t size : {1U, 2U, 3U, 5U, 8U, 35U, 36U, 37U, 64U, 4096U}) {
                cli::ValidaOptions options;
                options.reading = reading;
                options.batchBytes = size;
                options.readBlock = size;
                options.fileBlock = size;
                options.longLine = size * 3;
                options.rowsMax = 64;
                options.inFlight = 1 + size % 3;
                for (cli::OrderedWorkers* workers : {&serial, &pool}) {
                    cli::ValidaTotals totals;
                    ASSERT_EQ(Rows(input, throughPipe, options, *workers, totals), expected)
                        << (throughPipe ? "pipe" : reading == cli::FileReading::Map ? "mapped" : "read")
                        << ", size " << size << ", input " << input;
                    EXPECT_EQ(totals.lines, lines.size());
                    EXPECT_EQ(totals.valid, valid);
                }
            }
        }
    }
}

} // namespace

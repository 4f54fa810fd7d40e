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

// The rows the tool writes from the engine's packed digits are the rows of
// each line's whole reading (AppendRow of TCMC7::LeBanda), in every format,
// with a file column or without, all rows or the invalid ones, for lines
// that take every turn: each check digit wrong, 29 and 31 digits, no digit,
// bands near 64 bytes long and past them, past 255 bytes, digits split by
// labels, bytes above 127, NUL, quotes and commas, the last line of the
// input ending close to its end (where less than 64 bytes can be read).
TEST(ValidaInput, RowsFromThePackedDigitsAreTheRowsOfTheWholeReading)
{
    const std::string band = "<23728624<0480001735>900009826421:";
    const std::string lines[] = {
        band,
        "<23728625<0480001735>900009826421:",
        "<23728624<0480001735>800009826421:",
        "<23728624<0480001735>900009826422:",
        "<23728625<0480001735>800009826422:",
        "<23728624<0480001735>90000982642:",
        "<23728624<0480001735>9000098264210:",
        "",
        "sem banda, \"aspas\", virgulas",
        "237 2862 4 048 000173 5 9 0000982642 1",
        "Banda: " + band,
        std::string(30, ' ') + band,          // 64 bytes
        std::string(31, ' ') + band,          // 65
        std::string(29, '\xB9') + band,       // 63, bytes above 127
        std::string(221, '-') + band,         // the last digit is byte 255
        std::string(222, '-') + band,         // ... and byte 256
        std::string("2372862404800\0" "17359000098264\t21", 31),
        "237,2862,4,048,000173\"5\"9,0000982642,1",
        std::string(40, '9'),
    };
    std::string input;
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        input += lines[i] + (i % 3 == 0 ? "\n" : i % 3 == 1 ? "\r\n" : "\r");
    }
    // The last line without its end, short, so that the input ends within 64 bytes of it.
    const std::string lastLine = "<33728624<0480001735>900009826421:";
    input += lastLine;
    std::vector<std::string> all(std::begin(lines), std::end(lines));
    all.push_back(lastLine);

    cli::OrderedWorkers pool(2);
    for (const cli::Format format : {cli::Format::Tsv, cli::Format::Csv, cli::Format::Json}) {
        for (const bool withFile : {false, true}) {
            for (const bool onlyInvalid : {false, true}) {
                const std::string fileColumn =
                    withFile ? cli::FileColumn(format, "lote \"1\".txt") : std::string();
                std::string expected;
                for (std::size_t i = 0; i < all.size(); ++i) {
                    const TCMC7::Leitura r = TCMC7::LeBanda(all[i]);
                    if (!(onlyInvalid && r.Valida)) {
                        cli::AppendRow(expected, format, fileColumn, i + 1, r);
                    }
                }
                for (const cli::FileReading reading : {cli::FileReading::Map, cli::FileReading::Read}) {
                    cli::ValidaOptions options;
                    options.format = format;
                    options.withFile = withFile;
                    options.onlyInvalid = onlyInvalid;
                    options.reading = reading;
                    cli::ValidaTotals totals;
                    const int out = ::memfd_create("valida-rows", 0);
                    const int in = ::memfd_create("valida-input", 0);
                    ASSERT_EQ(::write(in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
                    ::lseek(in, 0, SEEK_SET);
                    {
                        cli::Output output(out);
                        ASSERT_EQ(cli::ValidateInput(in, "lote \"1\".txt", options, pool, output, totals), 0);
                    }
                    EXPECT_EQ(ReadBack(out), expected) << static_cast<int>(format) << withFile << onlyInvalid;
                    ::close(in);
                    ::close(out);
                }
            }
        }
    }
}

} // namespace

#include "CMC7.h"
#include "LineReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What judging sees of each line: its content without its ending (LF, CR
// or CR LF), at most 255 bytes.  Written apart from the reader's own
// scanning, one byte at a time.
std::vector<std::string> Reference(const std::string& input)
{
    std::vector<std::string> lines;
    std::string line;
    bool open = false; // bytes since the last line end
    for (std::size_t i = 0; i < input.size(); ++i) {
        const char c = input[i];
        if (c == '\n' || c == '\r') {
            lines.push_back(line.substr(0, 255));
            line.clear();
            open = false;
            if (c == '\r' && i + 1 < input.size() && input[i + 1] == '\n') {
                ++i;
            }
        } else {
            line += c;
            open = true;
        }
    }
    if (open) {
        lines.push_back(line.substr(0, 255));
    }
    return lines;
}

std::vector<std::string> ReadAll(const std::string& input, std::size_t blockSize)
{
    char path[] = "/tmp/cmc7-linereader-XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::lseek(fd, 0, SEEK_SET);
    ::unlink(path);
    cli::LineReader reader(fd, blockSize);
    cli::LineBatch batch;
    std::vector<std::string> lines;
    while (reader.Next(batch)) {
        std::uint64_t counted = 0;
        TCMC7::FinsDeLinha ends;
        ends.Acha(batch.text());
        ends.Cada(0, [&](const char* begin, const char* end) {
            lines.emplace_back(begin, std::min<std::size_t>(255, static_cast<std::size_t>(end - begin)));
            ++counted;
            return true;
        });
        EXPECT_EQ(counted, ends.Linhas());
        EXPECT_LE(batch.text().size(), blockSize + cli::kLineHeadMax);
    }
    EXPECT_EQ(reader.Error(), 0);
    ::close(fd);
    return lines;
}

TEST(LineReader, LineEndingsAndOddBytes)
{
    const std::string cases[] = {
        "",
        "a",
        "a\n",
        "a\r\n",
        "a\rb\n",                      // a lone CR ends a line
        "a\r\r\n",                     // CR, then CR LF: two endings
        "a\rb\rc\r",                   // a reader that ends each band with CR
        "a\n\rb",                      // LF then CR: two endings
        "\r\n\r\n\r\r\n\n",
        std::string(300, 'x') + "\r" + std::string(300, 'y') + "\r\n",
        "\n\n\n",
        "no final newline\nlast",
        std::string("nul\0byte\n\0", 11),
        std::string(255, 'x') + "\r\n",
        std::string(256, 'x') + "\r\n",
        std::string(254, 'x') + "\r\r\n",
        std::string(255, 'x') + "\r",
        std::string(1000, '7') + "\nshort\n" + std::string(700, '8'),
    };
    for (const std::string& input : cases) {
        for (const std::size_t block : {1U, 2U, 3U, 7U, 64U, 255U, 256U, 257U, 4096U}) {
            EXPECT_EQ(ReadAll(input, block), Reference(input)) << "block " << block;
        }
    }
}

TEST(LineReader, RandomInputsInRandomBlocks)
{
    std::mt19937 rng(7);
    const char alphabet[] = {'1', '2', 'a', ' ', '\r', '\n', '\0', '<'};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<std::size_t> length(0, 3000);
    std::uniform_int_distribution<std::size_t> runLength(1, 600);
    for (int round = 0; round < 200; ++round) {
        std::string input;
        const std::size_t n = length(rng);
        while (input.size() < n) {
            // Runs of one byte make long lines as well as many short ones.
            input.append(runLength(rng) % 5 == 0 ? runLength(rng) : 1, alphabet[pick(rng)]);
        }
        const std::size_t block = 1 + length(rng) % 512;
        const std::vector<std::string> want = Reference(input);
        ASSERT_EQ(ReadAll(input, block), want) << "round " << round;
        TCMC7::FinsDeLinha ends;
        ends.Acha(input);
        ASSERT_EQ(ends.Linhas(), want.size()) << "round " << round;
        // Scanning that stops after every line and resumes where it
        // stopped.
        std::vector<std::string> resumed;
        for (std::size_t from = 0; from < input.size();) {
            from = ends.Cada(from, [&](const char* begin, const char* end) {
                resumed.emplace_back(begin, std::min<std::size_t>(255, static_cast<std::size_t>(end - begin)));
                return false;
            });
        }
        ASSERT_EQ(resumed, want) << "round " << round;
    }
}

TEST(LineReader, ReadErrorIsReported)
{
    cli::LineReader reader(-1);
    cli::LineBatch batch;
    EXPECT_FALSE(reader.Next(batch));
    EXPECT_EQ(reader.Error(), EBADF);
}

} // namespace

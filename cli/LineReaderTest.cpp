#include "LineReader.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// What judging sees of each line: its content without the CRLF's CR, at
// most 255 bytes.
std::vector<std::string> Reference(const std::string& input)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos) {
            end = input.size();
        }
        std::string line = input.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line.substr(0, 255));
        start = end + 1;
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
        cli::ForEachLine(batch.text(), [&](std::string_view line) {
            lines.emplace_back(line.substr(0, 255));
            ++counted;
        });
        EXPECT_EQ(counted, batch.lines());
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
        "a\rb\n",                      // a lone CR is an ordinary byte
        "a\r\r\n",                     // only the CR just before LF is the ending
        "\n\n\n",
        "no final newline\nlast",
        std::string("nul\0byte\n\0", 11),
        std::string(255, 'x') + "\r\n",
        std::string(256, 'x') + "\r\n",
        std::string(254, 'x') + "\r\r\n",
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
        ASSERT_EQ(ReadAll(input, block), Reference(input)) << "round " << round;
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

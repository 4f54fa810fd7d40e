// The CSV reader on its own: records split at LF, CR or CR LF whatever the
// size of each read, the header's byte order mark and separator, and the
// quotes and spaces around a field.
#include "Csv.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using Fields = std::vector<std::string>;

// Every record of a text read in blocks of `block` bytes, as "line:state"
// and its fields.
std::vector<std::pair<std::string, Fields>> ReadAll(const std::string& text, std::size_t block)
{
    const int fd = ::memfd_create("csv", 0);
    EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::lseek(fd, 0, SEEK_SET);
    cli::CsvReader reader(fd, 64, block);
    cli::CsvRow row;
    std::vector<std::pair<std::string, Fields>> records;
    while (reader.Next(row)) {
        records.emplace_back(std::to_string(row.line) + ":" + std::to_string(static_cast<int>(row.state)), row.fields);
    }
    EXPECT_EQ(reader.Error(), 0);
    ::close(fd);
    return records;
}

TEST(CsvReader, RecordsEndAtLfCrOrCrLfWhateverTheReads)
{
    const std::string longLine(70, 'x'); // past the reader's limit of 64 here
    const struct {
        std::string text;
        std::vector<std::pair<std::string, Fields>> records;
    } cases[] = {
        {"a,b\r1,2\r\n3,4\n5,6", {{"1:0", {"a", "b"}}, {"2:0", {"1", "2"}}, {"3:0", {"3", "4"}}, {"4:0", {"5", "6"}}}},
        // CR LF counts once; CR then CR LF, or LF then CR, are blank lines between.
        {"a\r\r\nb\n\rc\r\n", {{"1:0", {"a"}}, {"3:0", {"b"}}, {"5:0", {"c"}}}},
        {" \t\r\r\n\ra", {{"4:0", {"a"}}}},
        {longLine + "\r\nz\r", {{"1:3", {}}, {"2:0", {"z"}}}},
        // A quote left open ends with its line, whatever ends it.
        {"\"a\rb\"\r\n", {{"1:1", {"a"}}, {"2:0", {"b\""}}}},
        // A byte order mark before the header only.
        {"\xEF\xBB\xBF\"a\",b\n\xEF\xBB\xBF" "c,d\n", {{"1:0", {"a", "b"}}, {"2:0", {"\xEF\xBB\xBF" "c", "d"}}}},
        {"\xEF\xBB\xBF\r\na\n", {{"2:0", {"a"}}}},
    };
    for (const auto& c : cases) {
        for (const std::size_t block : {1U, 2U, 3U, 4U, 7U, 64U, 4096U}) {
            EXPECT_EQ(ReadAll(c.text, block), c.records) << "block " << block << ": " << c.text;
        }
    }
}

TEST(CsvReader, TheHeaderSetsTheSeparator)
{
    const struct {
        std::string text;
        std::vector<std::pair<std::string, Fields>> records;
    } cases[] = {
        {"a;b;c\n1;2,5;3\n", {{"1:0", {"a", "b", "c"}}, {"2:0", {"1", "2,5", "3"}}}},
        {"a,b;c\n1,2;3\n", {{"1:0", {"a", "b;c"}}, {"2:0", {"1", "2;3"}}}},
        {"\"a;x\",b\n1;2,3\n", {{"1:0", {"a;x", "b"}}, {"2:0", {"1;2", "3"}}}},      // quoted ';' do not count
        {"\n\"a,x\";\"b,y\";c\n1;2\n", {{"2:0", {"a,x", "b,y", "c"}}, {"3:0", {"1", "2"}}}}, // nor quoted ','
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadAll(c.text, 4096), c.records) << c.text;
    }
}

TEST(CsvRecord, SpacesAroundQuotes)
{
    const struct {
        std::string text;
        cli::CsvRecord state;
        Fields fields;
    } cases[] = {
        {" \"a\" , b ,\t\"c\"\t", cli::CsvRecord::Complete, {"a", " b ", "c"}},
        {"\"a\" x,b", cli::CsvRecord::TextAfterQuote, {}},
        {"x \"a\",b", cli::CsvRecord::Complete, {"x \"a\"", "b"}}, // a quote inside a field is text
        {"  \"a,b", cli::CsvRecord::OpenQuote, {}},
    };
    for (const auto& c : cases) {
        Fields fields;
        EXPECT_EQ(cli::SplitCsvRecord(c.text, fields), c.state) << c.text;
        if (c.state == cli::CsvRecord::Complete) {
            EXPECT_EQ(fields, c.fields) << c.text;
        }
    }
}

} // namespace

// Fuzzes the CSV side of cmc7 gera: any bytes read in blocks of any size
// give one row per line that is not blank, in order, too-long lines
// flagged; every complete record writes back and splits again into the
// same fields; and generating from the file gives one result row per such
// line, each a valid band or a reason.
#include "BandReport.h"
#include "CMC7.h"
#include "Commands.h"
#include "Csv.h"
#include "FuzzSupport.h"
#include "Output.h"

#include <string>
#include <vector>

using fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3) {
        return 0;
    }
    const std::size_t recordMax = 1 + data[0] % 64U;
    const std::size_t block = 1 + data[1] % 32U;
    std::string input(reinterpret_cast<const char*>(data) + 3, size - 3);
    if ((data[2] & 1) != 0) {
        input.insert(0, "banco,agencia,compe,cheque,conta,tipo,prefixo\r\n");
    }

    // What the reader should give, line by line.
    struct Expected {
        std::uint64_t line;
        std::string text;
        bool tooLong;
    };
    std::vector<Expected> expected;
    std::uint64_t number = 0;
    std::size_t records = 0; // lines that are not blank, whatever their length
    fuzz::Lines(input, [&](std::string_view line) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        records += line.find_first_not_of(" \t") == std::string_view::npos ? 0U : 1U;
        if (line.size() <= recordMax && line.find_first_not_of(" \t") == std::string_view::npos) {
            return;
        }
        expected.push_back({number, std::string(line), line.size() > recordMax});
    });

    const int in = fuzz::MemoryFile(input);
    cli::CsvReader reader(in, recordMax, block);
    cli::CsvRow row;
    std::size_t n = 0;
    while (reader.Next(row)) {
        Check(n < expected.size());
        const Expected& e = expected[n++];
        Check(row.line == e.line);
        Check((row.state == cli::CsvRecord::TooLong) == e.tooLong);
        if (row.state == cli::CsvRecord::Complete) {
            // Written back as CSV, the fields split the same way.
            std::string again;
            for (std::size_t i = 0; i < row.fields.size(); ++i) {
                again += i > 0 ? "," : "";
                cli::AppendCsvField(again, row.fields[i]);
            }
            std::vector<std::string> fields;
            Check(cli::SplitCsvRecord(again, fields) == cli::CsvRecord::Complete && fields == row.fields);
        }
    }
    Check(n == expected.size() && reader.Error() == 0);

    // Generating (records up to 1 MiB): a result row for each line after
    // the header.
    Check(::lseek(in, 0, SEEK_SET) == 0);
    const int outFd = fuzz::MemoryFile("");
    int status = 0;
    {
        cli::Output out(outFd);
        status = cli::GeraFromCsv(in, "fuzz.csv", cli::Format::Tsv, out);
    }
    const std::string out = fuzz::ReadBack(outFd);
    Check(status >= 0 && status <= 2);
    if (status != 2) {
        std::size_t rows = 0;
        std::uint64_t last = 0;
        fuzz::Lines(out, [&](std::string_view r) {
            if (rows++ == 0) {
                Check(r == "linha\tbanda\tmotivo");
                return;
            }
            const std::size_t tab = r.find('\t');
            const std::size_t tab2 = r.find('\t', tab + 1);
            Check(tab != std::string_view::npos && tab2 != std::string_view::npos);
            const std::uint64_t line = std::stoull(std::string(r.substr(0, tab)));
            Check(line > last);
            last = line;
            const std::string_view band = r.substr(tab + 1, tab2 - tab - 1);
            const std::string_view reason = r.substr(tab2 + 1);
            Check(band.empty() != reason.empty());
            Check(band.empty() || (band.size() == 34 && TCMC7::ValidaCMC7(band)));
        });
        Check(rows == records);
    }
    ::close(in);
    ::close(outFd);
    return 0;
}

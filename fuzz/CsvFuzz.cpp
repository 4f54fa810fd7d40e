// Fuzzes the CSV side of cmc7 gera: any bytes read in blocks of any size
// give one row per line (LF, CR or CR LF) that is not blank, in order,
// too-long lines flagged; every complete record writes back and splits
// again into the same fields; and generating from the file gives one result
// row per such line, each a valid band or a reason in valid UTF-8.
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
    // Headers that generate, with commas or semicolons, in any case, after
    // a byte order mark; or none, the first line being the header.
    static const char* const kHeaders[] = {
        "banco,agencia,compe,cheque,conta,tipo,prefixo\r\n",
        "banco;agencia;compe;cheque;conta\r",
        "\xEF\xBB\xBF\"Banco\" ; Ag\xC3\xAAncia;COMPE;cheque;Conta;Prefixo\n",
        "conta,cheque,compe,Ag\xEAncia,banco,tipo\n",
    };
    if ((data[2] & 1) != 0) {
        input.insert(0, kHeaders[(data[2] >> 1) % 4]);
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
        const bool tooLong = line.size() > recordMax;
        if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") {
            line.remove_prefix(3); // a byte order mark is no part of the header
        }
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        records += blank ? 0U : 1U;
        if (!tooLong && blank) {
            return;
        }
        expected.push_back({number, std::string(line), tooLong});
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
            const char separator = reader.Separator();
            std::string again;
            for (std::size_t i = 0; i < row.fields.size(); ++i) {
                again += i > 0 ? std::string(1, separator) : "";
                if (separator == ',') {
                    cli::AppendCsvField(again, row.fields[i]);
                } else { // every field quoted, as some spreadsheets save them
                    again += '"';
                    for (const char c : row.fields[i]) {
                        again += c == '"' ? "\"\"" : std::string(1, c);
                    }
                    again += '"';
                }
            }
            std::vector<std::string> fields;
            Check(cli::SplitCsvRecord(again, fields, separator) == cli::CsvRecord::Complete
                  && fields == row.fields);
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
            Check(fuzz::WellFormedUtf8(reason));
            Check(band.empty() || (band.size() == 34 && TCMC7::ValidaCMC7(band)));
        });
        Check(rows == records);
    }
    ::close(in);
    ::close(outFd);
    return 0;
}

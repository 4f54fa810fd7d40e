// Fuzzes the rows and their escaping: for any file name and any line, the
// JSON row parses as JSON whose strings are well-formed UTF-8 (the name
// coming back as it was whenever it was well-formed), the CSV row reads
// back as the same fields (the name as UTF-8, its other bytes shown as
// \xHH), and the TSV row has its columns and no control character inside
// them.
#include "BandReport.h"
#include "CMC7.h"
#include "Csv.h"
#include "FuzzSupport.h"

#include <optional>
#include <string>
#include <vector>

using fuzz::Check;

namespace {

// A strict reader of the flat JSON objects the tool writes: keys with
// string, unsigned number or null values.
class Json {
public:
    explicit Json(std::string_view text) : s_(text) {}

    // The values in order (nullopt for null); nothing when not valid JSON.
    std::optional<std::vector<std::pair<std::string, std::optional<std::string>>>> Object()
    {
        std::vector<std::pair<std::string, std::optional<std::string>>> members;
        if (!Eat('{')) {
            return std::nullopt;
        }
        while (!Eat('}')) {
            if (!members.empty() && !Eat(',')) {
                return std::nullopt;
            }
            auto key = String();
            if (!key || !Eat(':')) {
                return std::nullopt;
            }
            std::optional<std::string> value;
            if (s_.substr(i_, 4) == "null") {
                i_ += 4;
            } else if (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
                const std::size_t start = i_;
                while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') {
                    ++i_;
                }
                value = std::string(s_.substr(start, i_ - start));
            } else if (!(value = String())) {
                return std::nullopt;
            }
            members.emplace_back(*key, value);
        }
        return i_ == s_.size() ? std::optional(members) : std::nullopt;
    }

    // A string whose raw bytes and decoded value are well-formed UTF-8.
    std::optional<std::string> String()
    {
        if (!Eat('"')) {
            return std::nullopt;
        }
        std::string value;
        while (i_ < s_.size() && s_[i_] != '"') {
            const auto c = static_cast<unsigned char>(s_[i_++]);
            if (c < 0x20) {
                return std::nullopt;
            }
            if (c != '\\') {
                value += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) {
                return std::nullopt;
            }
            const char e = s_[i_++];
            const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
            if (const std::size_t k = simple.find(e); k != std::string_view::npos) {
                value += meaning[k];
            } else if (e == 'u' && i_ + 4 <= s_.size()) {
                const unsigned long cp = std::stoul(std::string(s_.substr(i_, 4)), nullptr, 16);
                i_ += 4;
                if (cp >= 0x80) {
                    return std::nullopt; // the tool escapes control characters alone
                }
                value += static_cast<char>(cp);
            } else {
                return std::nullopt;
            }
        }
        if (!Eat('"') || !fuzz::WellFormedUtf8(value)) {
            return std::nullopt;
        }
        return value;
    }

private:
    bool Eat(char c)
    {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view file = rest.substr(0, std::min<std::size_t>(data[0], rest.size()));
    const std::string_view line = rest.substr(file.size());
    const TCMC7::Leitura r = TCMC7::LeBanda(line);
    const std::uint64_t number = size * 7919;
    const std::vector<std::string> columns = {
        std::to_string(number),
        r.Valida ? "valida" : "invalida",
        r.Valida ? "" : cli::InvalidReason(line),
        std::string(r.Compe()),
        std::string(r.Banco()),
        std::string(r.Agencia()),
        std::string(r.Cheque()),
        std::string(r.Conta())};

    // Any text as a JSON string.
    std::string text;
    cli::AppendJsonString(text, rest);
    const auto decoded = Json(text).String();
    Check(decoded.has_value());
    Check(!fuzz::WellFormedUtf8(rest) || *decoded == rest);

    for (const bool withFile : {false, true}) {
        const auto fileColumn = [&](cli::Format f) { return withFile ? cli::FileColumn(f, file) : std::string(); };

        std::string json;
        cli::AppendRow(json, cli::Format::Json, fileColumn(cli::Format::Json), number, r);
        Check(json.back() == '\n');
        const auto members = Json(std::string_view(json).substr(0, json.size() - 1)).Object();
        Check(members.has_value());
        const std::vector<std::string> keys = {"linha", "situacao", "motivo", "compe", "banco",
                                               "agencia", "cheque", "conta"};
        Check(members->size() == keys.size() + (withFile ? 1U : 0U));
        std::size_t k = 0;
        if (withFile) {
            Check((*members)[0].first == "arquivo" && (*members)[0].second.has_value());
            Check(!fuzz::WellFormedUtf8(file) || *(*members)[0].second == file);
            k = 1;
        }
        for (std::size_t i = 0; i < keys.size(); ++i, ++k) {
            const auto& [key, value] = (*members)[k];
            Check(key == keys[i]);
            Check(i >= 3 && !r.TemBanda() ? !value.has_value() : value == columns[i]);
        }

        std::string csv;
        cli::AppendRow(csv, cli::Format::Csv, fileColumn(cli::Format::Csv), number, r);
        Check(csv.size() >= 2 && csv.substr(csv.size() - 2) == "\r\n");
        std::vector<std::string> fields;
        Check(cli::SplitCsvRecord(std::string_view(csv).substr(0, csv.size() - 2), fields) == cli::CsvRecord::Complete);
        std::vector<std::string> want = columns;
        if (withFile) {
            // The name as UTF-8, its other bytes shown as \xHH.
            const std::string shown = cli::VisibleUtf8(file);
            Check(fuzz::WellFormedUtf8(shown));
            Check(!fuzz::WellFormedUtf8(file) || shown == file);
            want.insert(want.begin(), shown);
        }
        Check(fields == want);

        std::string tsv;
        cli::AppendRow(tsv, cli::Format::Tsv, fileColumn(cli::Format::Tsv), number, r);
        Check(tsv.back() == '\n');
        tsv.pop_back();
        std::size_t tabs = 0;
        for (const char c : tsv) {
            Check(static_cast<unsigned char>(c) >= 32 || c == '\t');
            tabs += c == '\t' ? 1U : 0U;
        }
        Check(tabs == columns.size() - 1 + (withFile ? 1U : 0U));
    }
    return 0;
}

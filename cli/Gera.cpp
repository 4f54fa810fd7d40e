// cmc7 gera: the formatted band from a cheque's top line, or from every row
// of a CSV file of top lines.
#include "BandReport.h"
#include "CMC7.h"
#include "Commands.h"
#include "Csv.h"
#include "LineReader.h"
#include "Output.h"

#include <array>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace cli {
namespace {

constexpr const char* kHelp =
    "Uso: cmc7 gera --banco B --agencia A --compe C --cheque Q --conta T\n"
    "               [--tipo 5] [--prefixo P]\n"
    "     cmc7 gera --arquivo ARQUIVO [--formato tsv|csv|json]\n"
    "Gera a banda CMC-7 formatada a partir da linha superior do cheque.\n"
    "\n"
    "Os campos numéricos são completados com zeros à esquerda, como a janela\n"
    "faz ao sair de cada campo (banco 3, agência 4, compe 3, cheque 6, conta 10);\n"
    "o prefixo da conta (--prefixo, a \"Razão\") perde os brancos das pontas.\n"
    "Campos que não formam uma banda dão \"Parametros incorretos.\" na saída de\n"
    "erro e saída 1.\n"
    "\n"
    "Com --arquivo, cada linha de um CSV com cabeçalho e colunas banco, agencia,\n"
    "compe, cheque, conta e, se houver, tipo (padrão 5) e prefixo vira uma linha\n"
    "de saída com as colunas linha, banda, motivo; uma linha ruim não interrompe\n"
    "as demais. Saída 1 se alguma falhou, 2 em erro de uso ou de leitura.\n";

struct TopLine {
    std::string banco, agencia, compe, cheque, conta, tipo = "5", prefixo;
};

std::string Generate(const TopLine& t)
{
    return TCMC7::GeraCMC7(TCMC7::CompletaZeros(t.banco, 3), TCMC7::CompletaZeros(t.agencia, 4),
                           TCMC7::CompletaZeros(t.compe, 3), TCMC7::CompletaZeros(t.cheque, 6),
                           TCMC7::CompletaZeros(t.conta, 10), t.tipo, TCMC7::Apara(t.prefixo));
}

void AppendResultRow(std::string& out, Format format, std::uint64_t line, std::string_view band,
                     std::string_view reason)
{
    if (format == Format::Json) {
        out += "{\"linha\":" + std::to_string(line) + ",\"banda\":";
        band.empty() ? void(out += "null") : AppendJsonString(out, band);
        out += ",\"motivo\":";
        AppendJsonString(out, reason);
        out += "}\n";
        return;
    }
    const bool csv = format == Format::Csv;
    const char sep = csv ? ',' : '\t';
    out += std::to_string(line);
    out += sep;
    csv ? AppendCsvField(out, band) : AppendTsvField(out, band);
    out += sep;
    csv ? AppendCsvField(out, reason) : AppendTsvField(out, reason);
    out += RowEnd(format);
}

constexpr std::array<const char*, 7> kColumns = {"banco", "agencia", "compe", "cheque",
                                                 "conta", "tipo",    "prefixo"};
// A record never needs more than this; past it, an unclosed quote is an error.
constexpr std::size_t kRecordMax = std::size_t{64} << 10;

int GenerateFile(const std::string& file, Format format)
{
    const InputFile input(file);
    if (input.error() != 0) {
        Complain(file + ": " + ErrnoText(input.error()));
        return kExitError;
    }
    Output out(STDOUT_FILENO);
    std::string rows;
    if (format != Format::Json) {
        const char* sep = format == Format::Csv ? "," : "\t";
        rows = std::string("linha") + sep + "banda" + sep + "motivo" + std::string(RowEnd(format));
    }
    LineReader reader(input.fd());
    LineBatch batch;
    std::array<std::optional<std::size_t>, kColumns.size()> columnOf{};
    bool haveHeader = false;
    std::string headerProblem;
    bool anyFailed = false;
    std::uint64_t lineNumber = 0;
    std::uint64_t recordStart = 0;
    std::string record;
    std::vector<std::string> fields;
    const auto finishRecord = [&](bool openQuote) {
        if (!haveHeader) {
            haveHeader = true;
            // Spreadsheets often save CSV with a UTF-8 byte order mark.
            if (fields.front().rfind("\xEF\xBB\xBF", 0) == 0) {
                fields.front().erase(0, 3);
            }
            for (std::size_t i = 0; i < fields.size(); ++i) {
                for (std::size_t c = 0; c < kColumns.size(); ++c) {
                    if (TCMC7::Apara(fields[i]) == kColumns[c]) {
                        columnOf[c] = i;
                    }
                }
            }
            for (std::size_t c = 0; c < 5 && headerProblem.empty(); ++c) {
                if (!columnOf[c]) {
                    headerProblem = std::string("falta a coluna ") + kColumns[c] + " no cabeçalho";
                }
            }
            return;
        }
        if (!headerProblem.empty()) {
            return;
        }
        std::string reason;
        std::string band;
        if (openQuote) {
            reason = "aspas não fechadas";
        } else {
            TopLine t;
            std::array<std::string*, kColumns.size()> slots = {
                &t.banco, &t.agencia, &t.compe, &t.cheque, &t.conta, &t.tipo, &t.prefixo};
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                if (columnOf[c] && *columnOf[c] < fields.size()) {
                    *slots[c] = fields[*columnOf[c]];
                } else if (columnOf[c]) {
                    *slots[c] = ""; // a short row leaves the field empty
                }
            }
            band = Generate(t);
            if (band == TCMC7::InvalidParameters) {
                reason = band;
                band.clear();
            }
        }
        anyFailed = anyFailed || !reason.empty();
        AppendResultRow(rows, format, recordStart, band, reason);
        if (rows.size() > (std::size_t{1} << 20)) {
            out.Write(rows);
            rows.clear();
        }
    };
    while (reader.Next(batch)) {
        ForEachLine(batch.text(), [&](std::string_view line) {
            ++lineNumber;
            if (record.empty()) {
                recordStart = lineNumber;
            } else {
                record += '\n';
            }
            record += line;
            const CsvRecord state = SplitCsvRecord(record, fields);
            if (state == CsvRecord::OpenQuote && record.size() < kRecordMax) {
                return; // the quoted field goes on in the next line
            }
            finishRecord(state == CsvRecord::OpenQuote);
            record.clear();
        });
    }
    if (!record.empty()) {
        finishRecord(true);
    }
    out.Write(rows);
    out.Flush();
    if (!haveHeader) {
        Complain(file + ": arquivo vazio, sem cabeçalho");
        return kExitError;
    }
    if (!headerProblem.empty()) {
        Complain(file + ": " + headerProblem);
        return kExitError;
    }
    if (reader.Error() != 0) {
        Complain(file + ": " + ErrnoText(reader.Error()));
        return kExitError;
    }
    return anyFailed ? kExitInvalid : kExitOk;
}

} // namespace

int Gera(const std::vector<std::string>& args)
{
    ParsedArgs parsed;
    Format format = Format::Tsv;
    if (const auto status = ParseCommand(
            {"gera", kHelp, {"banco", "agencia", "compe", "cheque", "conta", "tipo", "prefixo", "arquivo"}, {}},
            args, parsed, format)) {
        return *status;
    }
    if (const auto file = parsed.Value("arquivo")) {
        return GenerateFile(*file, format);
    }
    TopLine t;
    const std::array<std::pair<const char*, std::string*>, 7> options = {{
        {"banco", &t.banco}, {"agencia", &t.agencia}, {"compe", &t.compe}, {"cheque", &t.cheque},
        {"conta", &t.conta}, {"tipo", &t.tipo}, {"prefixo", &t.prefixo}}};
    for (const auto& [name, slot] : options) {
        if (const auto value = parsed.Value(name)) {
            *slot = *value;
        } else if (std::string_view(name) != "tipo" && std::string_view(name) != "prefixo") {
            Complain(std::string("gera: falta --") + name + " (veja cmc7 gera --help)");
            return kExitError;
        }
    }
    const std::string band = Generate(t);
    if (band == TCMC7::InvalidParameters) {
        std::fprintf(stderr, "%s\n", band.c_str());
        return kExitInvalid;
    }
    Output out(STDOUT_FILENO);
    out.Write(band + "\n");
    return kExitOk;
}

} // namespace cli

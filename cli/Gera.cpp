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
    "as demais. Cada registro é uma linha (de até 1 MiB); linhas em branco são\n"
    "puladas; uma linha com menos campos que o cabeçalho, com aspas não fechadas\n"
    "ou longa demais dá o motivo em vez da banda. Saída 1 se alguma falhou, 2 em\n"
    "erro de uso ou de leitura.\n";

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

// "falta a coluna conta", "faltam as colunas cheque, conta": the header's
// names of the columns a short row lacks.
std::string MissingColumns(const std::vector<std::string>& header, std::size_t cells)
{
    std::string names;
    for (std::size_t i = cells; i < header.size(); ++i) {
        names += i > cells ? ", " : "";
        names += header[i].empty() ? std::to_string(i + 1) : header[i];
    }
    return (header.size() - cells == 1 ? "falta a coluna " : "faltam as colunas ") + names;
}

} // namespace

int GeraFromCsv(int fd, const std::string& name, Format format, Output& out)
{
    CsvReader reader(fd);
    CsvRow row;
    if (!reader.Next(row)) {
        Complain(name + ": " + (reader.Error() != 0 ? ErrnoText(reader.Error()) : "arquivo vazio, sem cabeçalho"));
        return kExitError;
    }
    if (row.state != CsvRecord::Complete) {
        Complain(name + ": cabeçalho ilegível na linha " + std::to_string(row.line));
        return kExitError;
    }
    // The header's names, trimmed; spreadsheets often save CSV with a UTF-8
    // byte order mark.
    std::vector<std::string> header = row.fields;
    if (header.front().rfind("\xEF\xBB\xBF", 0) == 0) {
        header.front().erase(0, 3);
    }
    std::array<std::optional<std::size_t>, kColumns.size()> columnOf{};
    for (std::size_t i = 0; i < header.size(); ++i) {
        header[i] = TCMC7::Apara(header[i]);
        for (std::size_t c = 0; c < kColumns.size(); ++c) {
            if (header[i] == kColumns[c]) {
                columnOf[c] = i;
            }
        }
    }
    for (std::size_t c = 0; c < 5; ++c) {
        if (!columnOf[c]) {
            Complain(name + ": falta a coluna " + kColumns[c] + " no cabeçalho");
            return kExitError;
        }
    }

    std::string rows;
    if (format != Format::Json) {
        const char* sep = format == Format::Csv ? "," : "\t";
        rows = std::string("linha") + sep + "banda" + sep + "motivo" + std::string(RowEnd(format));
    }
    bool anyFailed = false;
    while (reader.Next(row)) {
        std::string reason;
        std::string band;
        switch (row.state) {
        case CsvRecord::TooLong: reason = "registro com mais de 1 MiB"; break;
        case CsvRecord::OpenQuote: reason = "aspas abertas e não fechadas na linha"; break;
        case CsvRecord::TextAfterQuote: reason = "texto depois das aspas que fecham um campo"; break;
        case CsvRecord::Complete:
            if (row.fields.size() < header.size()) {
                reason = MissingColumns(header, row.fields.size());
                break;
            }
            TopLine t;
            const std::array<std::string*, kColumns.size()> slots = {
                &t.banco, &t.agencia, &t.compe, &t.cheque, &t.conta, &t.tipo, &t.prefixo};
            for (std::size_t c = 0; c < kColumns.size(); ++c) {
                if (columnOf[c]) {
                    *slots[c] = row.fields[*columnOf[c]];
                }
            }
            band = Generate(t);
            if (band == TCMC7::InvalidParameters) {
                reason = band;
                band.clear();
            }
            break;
        }
        anyFailed = anyFailed || !reason.empty();
        AppendResultRow(rows, format, row.line, band, reason);
        if (rows.size() > (std::size_t{1} << 20)) {
            out.Write(rows);
            rows.clear();
        }
    }
    out.Write(rows);
    out.Flush();
    if (reader.Error() != 0) {
        Complain(name + ": " + ErrnoText(reader.Error()));
        return kExitError;
    }
    return anyFailed ? kExitInvalid : kExitOk;
}

namespace {

int GenerateFile(const std::string& file, Format format)
{
    const InputFile input(file);
    if (input.error() != 0) {
        Complain(file + ": " + ErrnoText(input.error()));
        return kExitError;
    }
    Output out(STDOUT_FILENO);
    return GeraFromCsv(input.fd(), input.isStdin() ? "entrada padrão" : file, format, out);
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

// cmc7 gera: the formatted band from a cheque's top line, or from every row
// of a CSV file of top lines.
#include "BandReport.h"
#include "CMC7.h"
#include "Commands.h"
#include "Csv.h"
#include "Fields.h"
#include "LineReader.h"
#include "Output.h"
#include "Stop.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <unistd.h>

namespace cli {
namespace {

// The widths, the 1 MiB limit and the default type are written out here as plain text; a change to
// Widths(), to the record limit or to TopLine's default has to be repeated in it.
constexpr const char* kHelp =
    "Uso: cmc7 gera --banco B --agencia A --compe C --cheque Q --conta T\n"
    "               [--tipo 5] [--prefixo P]\n"
    "               [--formato tsv|csv|json]\n"
    "     cmc7 gera --arquivo ARQUIVO [--formato tsv|csv|json]\n"
    "Gera a banda CMC-7 formatada a partir da linha superior do cheque.\n"
    "Sem --formato, escreve só a banda; com ele, a coluna banda com cabeçalho\n"
    "(em JSON, {\"banda\": ...}).\n"
    "\n"
    "Os campos numéricos são completados com zeros à esquerda, como a janela\n"
    "faz ao sair de cada campo (banco 3, agência 4, compe 3, cheque 6, conta 10);\n"
    "o prefixo da conta (--prefixo, a \"Razão\") perde os brancos das pontas.\n"
    "Cada campo tem só dígitos, no máximo a sua largura (prefixo 10, tipo 1), e\n"
    "só o prefixo pode vir vazio; outro valor dá \"Parametros incorretos.\" com\n"
    "o nome do campo na saída de erro e saída 1.\n"
    "\n"
    "Com --arquivo, cada linha de um CSV com cabeçalho e colunas banco, agencia,\n"
    "compe, cheque, conta e, se houver, tipo (padrão 5) e prefixo vira uma linha\n"
    "de saída com as colunas linha, banda, motivo; uma linha ruim não interrompe\n"
    "as demais. Os nomes valem com maiúsculas e acentos (Agência); o separador é\n"
    "a vírgula ou o ponto e vírgula, conforme o cabeçalho. Cada registro é uma\n"
    "linha (de até 1 MiB, terminada em LF, CR ou CR LF); linhas em branco são\n"
    "puladas; os brancos em volta de cada célula não contam. Uma célula vazia,\n"
    "que não seja número do campo, uma linha com menos campos que o cabeçalho ou\n"
    "com campos preenchidos além dele, com aspas não fechadas ou longa demais dá\n"
    "o motivo em vez da banda. Saída 1 se alguma falhou, 2 em erro de uso ou de\n"
    "leitura, 130 ou 143 se interrompido.\n";

// The type starts as "5" and keeps that value when neither an option nor a column supplies one;
// the other fields start empty.
struct TopLine {
    std::string banco, agencia, compe, cheque, conta, tipo = "5", prefixo;
};

// Expects fields that have passed the digit checks. Only the five top-line numbers are filled with
// zeros: compe 48 becomes 048 and cheque 173 becomes 000173, while the type goes in as it is and
// the prefix only loses its end blanks. The engine may still answer InvalidParameters, so both
// callers compare the result with it.
std::string Generate(const TopLine& t)
{
    const FieldWidths& w = Widths();
    const auto fill = [](const std::string& text, std::size_t width) {
        return TCMC7::CompletaZeros(text, static_cast<int>(width));
    };
    return TCMC7::GeraCMC7(fill(t.banco, w.banco), fill(t.agencia, w.agencia), fill(t.compe, w.compe),
                           fill(t.cheque, w.cheque), fill(t.conta, w.conta), t.tipo, TCMC7::Apara(t.prefixo));
}

// The fields in the order of the columns, options and messages.
struct Field {
    const char* name;
    // The two member pointers tie a name to its slot in TopLine and to its width in FieldWidths,
    // so one loop can read, check and store all the fields.
    std::string TopLine::*slot;
    std::size_t FieldWidths::*digits;
    bool required; // an empty value is missing data
};
// columnOf in the CSV code is indexed in parallel with this array. The names must stay in lower
// case and without accents, because they are compared with what HeaderKey returns.
constexpr std::array<Field, 7> kFields = {{
    {"banco", &TopLine::banco, &FieldWidths::banco, true},
    {"agencia", &TopLine::agencia, &FieldWidths::agencia, true},
    {"compe", &TopLine::compe, &FieldWidths::compe, true},
    {"cheque", &TopLine::cheque, &FieldWidths::cheque, true},
    {"conta", &TopLine::conta, &FieldWidths::conta, true},
    {"tipo", &TopLine::tipo, &FieldWidths::tipo, true},
    {"prefixo", &TopLine::prefixo, &FieldWidths::prefixo, false},
}};

// A row carries either a band or a reason. A missing band is null in JSON and an empty cell in the
// other formats, so the number of columns stays the same.
void AppendResultRow(std::string& out, Format format, std::uint64_t line, std::string_view band,
                     std::string_view reason)
{
    if (format == Format::Json) {
        out += "{\"linha\":" + std::to_string(line) + ",\"banda\":";
        // Both arms of the conditional must have the same type; the cast makes the appended null a
        // void expression like the call beside it.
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

// A column's name for a message: as the header spells it (valid UTF-8),
// or its number when the header leaves it empty.
std::string ColumnName(const std::vector<std::string>& header, std::size_t i)
{
    // Columns are numbered from 1 for the reader, so index 0 with an empty name is shown as 1. The
    // index must lie within the header.
    return header[i].empty() ? std::to_string(i + 1) : Utf8Text(header[i]);
}

// "falta a coluna conta", "faltam as colunas cheque, conta": the header's
// names of the columns a short row lacks.
std::string MissingColumns(const std::vector<std::string>& header, std::size_t cells)
{
    std::string names;
    // With a header of banco, agencia, compe, cheque, conta and a row of 3 cells, the loop starts
    // at index 3 and names cheque and conta.
    for (std::size_t i = cells; i < header.size(); ++i) {
        names += i > cells ? ", " : "";
        names += ColumnName(header, i);
    }
    return (header.size() - cells == 1 ? "falta a coluna " : "faltam as colunas ") + names;
}

// Zero takes the plural: 0 gives "0 linhas", 1 gives "1 linha".
std::string Plural(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// Why a row of cells gives no band, or "" when it gives one in `band`.
std::string RowProblem(const std::vector<std::string>& header, const std::vector<std::optional<std::size_t>>& columnOf,
                       const std::vector<std::string>& cells, std::string& band)
{
    // This has to come first: past it, each index in columnOf is also a valid index into cells.
    if (cells.size() < header.size()) {
        return MissingColumns(header, cells.size());
    }
    // Cells past the header's columns may only be empty (a trailing
    // separator); a filled one most often means an unquoted decimal comma
    // that has shifted the cells after it.
    for (std::size_t i = header.size(); i < cells.size(); ++i) {
        if (!Trim(cells[i]).empty()) {
            return "campos demais: o cabeçalho tem " + Plural(header.size(), "coluna", "colunas") + ", e o campo "
                + std::to_string(i + 1) + " tem valor";
        }
    }
    TopLine t;
    // Empty and malformed cells are gathered apart, so that the reason lists all of them and a row
    // can be corrected in one go.
    std::string empty, wrong;
    for (std::size_t c = 0; c < kFields.size(); ++c) {
        // An optional column that the header lacks leaves the default in place. When the tipo
        // column exists, its cell replaces the "5", so an empty one there is reported as missing
        // data.
        if (!columnOf[c]) {
            continue;
        }
        const std::size_t column = *columnOf[c];
        std::string& value = t.*kFields[c].slot;
        value = Trim(cells[column]);
        if (value.empty() && kFields[c].required) {
            empty += (empty.empty() ? "" : ", ") + ColumnName(header, column);
        } else if (std::string problem = DigitsProblem(ColumnName(header, column), value, Widths().*kFields[c].digits);
                   !problem.empty()) {
            wrong += (wrong.empty() ? "" : "; ") + problem;
        }
    }
    std::string reason;
    if (!empty.empty()) {
        // A comma can only come from the joining above: a name gets here after its key has matched
        // one of kFields, and none of those holds a comma.
        reason = (empty.find(',') == std::string::npos ? "coluna vazia: " : "colunas vazias: ") + empty;
    }
    if (!wrong.empty()) {
        reason += (reason.empty() ? "" : "; ") + wrong;
    }
    if (!reason.empty()) {
        return reason;
    }
    band = Generate(t);
    // The engine's refusal is text in place of a band. It is moved to the reason and the band
    // cleared, or the row would show the same words as if they were a result.
    if (band == TCMC7::InvalidParameters) {
        band.clear();
        return std::string(TCMC7::InvalidParameters);
    }
    return {};
}

} // namespace

// Reads the header, maps its names to kFields, then turns each record into one result row. A
// problem with the header ends the run with kExitError, as no row could be interpreted; a problem
// with one record only fills that row's reason and makes the final status kExitInvalid.
int GeraFromCsv(int fd, const std::string& name, Format format, Output& out)
{
    const std::string shownName = Utf8Text(name);
    std::uint64_t lines = 0, failed = 0;
    // After a stop signal: how far it got, on standard error.
    const auto stopped = [&](int stop) {
        std::fprintf(stderr, "%s\n%s: %s, %s\n", StopMessage(stop).c_str(), Plural(lines, "linha", "linhas").c_str(),
                     Plural(lines - failed, "banda gerada", "bandas geradas").c_str(),
                     Plural(failed, "com motivo", "com motivo").c_str());
        return StopStatus(stop);
    };
    CsvReader reader(fd);
    CsvRow row;
    if (!reader.Next(row)) {
        // Next gives false for a stop as well as for an error or the end of input; the signal is
        // asked about first, so that an interrupted read is not reported as an empty file.
        if (const int stop = StopSignal()) {
            return stopped(stop);
        }
        Complain(shownName + ": "
                 + (reader.Error() != 0 ? ErrnoText(reader.Error()) : "arquivo vazio, sem cabeçalho"));
        return kExitError;
    }
    if (row.state != CsvRecord::Complete) {
        Complain(shownName + ": cabeçalho ilegível na linha " + std::to_string(row.line));
        return kExitError;
    }
    // The header's names, trimmed, matched whatever their case and accents.
    // Every name counts once, the tool's own and the others alike: a
    // repeated one says the columns are not what they seem.  Empty names
    // (the cells a spreadsheet leaves after the last column) are no names.
    std::vector<std::string> header = row.fields;
    std::vector<std::optional<std::size_t>> columnOf(kFields.size());
    std::map<std::string, std::size_t> seen; // key -> first column
    for (std::size_t i = 0; i < header.size(); ++i) {
        // The trimmed name replaces the original because later messages about rows quote the
        // header from this vector.
        header[i] = std::string(Trim(header[i]));
        if (header[i].empty()) {
            continue;
        }
        const std::string key = HeaderKey(header[i]);
        // emplace leaves an existing entry alone, so on a repeat first still points to the earlier
        // column. "Agência" and "AGENCIA" share the key agencia and collide here.
        const auto [first, isNew] = seen.emplace(key, i);
        if (!isNew) {
            // One of the tool's own columns is named in the tool's spelling, another as the header
            // spells it; the brackets then show both spellings found.
            const auto known = std::find_if(kFields.begin(), kFields.end(),
                                             [&](const Field& f) { return key == f.name; });
            const std::string column = known != kFields.end() ? known->name : ColumnName(header, first->second);
            Complain(shownName + ": a coluna " + column + " aparece mais de uma vez no cabeçalho ("
                     + ColumnName(header, first->second) + " e " + ColumnName(header, i) + ")");
            return kExitError;
        }
        for (std::size_t c = 0; c < kFields.size(); ++c) {
            if (key == kFields[c].name) {
                columnOf[c] = i;
            }
        }
    }
    for (std::size_t c = 0; c < kFields.size(); ++c) {
        // tipo is required in the sense that its cell may not be empty, yet the whole column may
        // be absent, hence the exception by name.
        if (!columnOf[c] && kFields[c].required && std::string_view(kFields[c].name) != "tipo") {
            Complain(shownName + ": falta a coluna " + kFields[c].name + " no cabeçalho");
            return kExitError;
        }
    }

    std::string rows;
    // JSON rows name their own fields and get no header line. In the other formats the header is
    // queued even when no data row follows.
    if (format != Format::Json) {
        const char* sep = format == Format::Csv ? "," : "\t";
        rows = std::string("linha") + sep + "banda" + sep + "motivo" + std::string(RowEnd(format));
    }
    // The signal is tested before each read, so that no further record is started once a stop has
    // arrived.
    while (StopSignal() == 0 && reader.Next(row)) {
        std::string reason;
        std::string band;
        // Only a complete record has cells worth checking; the other states give their reason
        // without looking at row.fields.
        switch (row.state) {
        case CsvRecord::TooLong: reason = "registro com mais de 1 MiB"; break;
        case CsvRecord::OpenQuote: reason = "aspas abertas e não fechadas na linha"; break;
        case CsvRecord::TextAfterQuote: reason = "texto depois das aspas que fecham um campo"; break;
        case CsvRecord::Complete: reason = RowProblem(header, columnOf, row.fields, band); break;
        }
        ++lines;
        failed += reason.empty() ? 0U : 1U;
        // row.line is passed instead of the lines counter, which counts records: skipped blank
        // lines make the two differ.
        AppendResultRow(rows, format, row.line, band, reason);
        // Rows are handed over in blocks of a little more than 1,048,576 bytes, which keeps memory
        // bounded on long files without a write for each row.
        if (rows.size() > (std::size_t{1} << 20)) {
            out.Write(rows);
            rows.clear();
        }
    }
    out.Write(rows);
    // The rows go out before a closing message or status is produced, so what was finished before
    // a stop or a read error is kept.
    out.Flush();
    if (const int stop = StopSignal()) {
        return stopped(stop);
    }
    if (reader.Error() != 0) {
        Complain(shownName + ": " + ErrnoText(reader.Error()));
        return kExitError;
    }
    return failed != 0 ? kExitInvalid : kExitOk;
}

namespace {

int GenerateFile(const std::string& file, Format format)
{
    // The object must live until GeraFromCsv returns, since that function reads from its
    // descriptor.
    const InputFile input(file);
    if (input.error() != 0) {
        Complain(Utf8Text(file) + ": " + ErrnoText(input.error()));
        return kExitError;
    }
    Output out(STDOUT_FILENO);
    return GeraFromCsv(input.fd(), input.isStdin() ? "entrada padrão" : file, format, out);
}

} // namespace

// Runs in one of two ways: with --arquivo the fields come from a CSV file and failures are
// reported by row; otherwise the options make up one cheque and the band is written alone unless a
// format is asked for.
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
        // The fields come from the file: one given beside it would be
        // dropped without a word.
        for (const Field& field : kFields) {
            if (parsed.Value(field.name)) {
                Complain(std::string("gera: --arquivo não se combina com --") + field.name
                         + " (os campos vêm do arquivo; veja cmc7 gera --help)");
                return kExitError;
            }
        }
        CatchStopSignals();
        return GenerateFile(*file, format);
    }
    TopLine t;
    std::string problems;
    for (const Field& field : kFields) {
        const auto value = parsed.Value(field.name);
        // A missing option is a usage error and ends the run at once with kExitError, unlike bad
        // values, which are collected and end with kExitInvalid.
        if (!value && field.required && std::string_view(field.name) != "tipo") {
            Complain(std::string("gera: falta --") + field.name + " (veja cmc7 gera --help)");
            return kExitError;
        }
        std::string& slot = t.*field.slot;
        // An option that was not given keeps what the slot already held, which is "5" for the
        // type.
        slot = value.value_or(slot);
        if (field.slot == &TopLine::prefixo) {
            slot = std::string(Trim(slot)); // the prefix loses the blanks at its ends, as the window takes it
        }
        const std::string option = std::string("--") + field.name;
        // DigitsProblem accepts an empty value, so an empty required field has to be caught here;
        // --banco "" gives "--banco: vazio; só dígitos, no máximo 3".
        std::string problem = slot.empty() && field.required
            ? option + ": vazio; " + DigitsRule(Widths().*field.digits)
            : DigitsProblem(option, slot, Widths().*field.digits);
        if (!problem.empty()) {
            problems += (problems.empty() ? "" : "; ") + problem;
        }
    }
    // Generate is called only when every field has passed. Bad options and a refusal by the engine
    // then share one message, with the list of problems added when there is one.
    const std::string band = problems.empty() ? Generate(t) : std::string(TCMC7::InvalidParameters);
    if (band == TCMC7::InvalidParameters) {
        Complain("gera: " + band + (problems.empty() ? "" : " " + problems));
        return kExitInvalid;
    }
    Output out(STDOUT_FILENO);
    // format already starts as Tsv, so it cannot tell an absent option from --formato tsv; the
    // parsed options can.
    if (!parsed.Value("formato")) {
        out.Write(band + "\n"); // the band alone, ready for a pipe (cmc7 desenha --banda -)
        return kExitOk;
    }
    // A row under its column's name, as the other commands write theirs.
    std::string text;
    if (format == Format::Json) {
        text = "{\"banda\":";
        AppendJsonString(text, band);
        text += "}\n";
    } else {
        text = "banda" + std::string(RowEnd(format));
        format == Format::Csv ? AppendCsvField(text, band) : AppendTsvField(text, band);
        text += RowEnd(format);
    }
    out.Write(text);
    return kExitOk;
}

} // namespace cli

// cmc7 digitos: the top line's check digits as the window shows them when
// each field is left: the branch check digit and C1, C2, C3.
#include "BandReport.h"
#include "CMC7.h"
#include "Commands.h"
#include "Fields.h"
#include "Output.h"

#include <array>
#include <unistd.h>

namespace cli {
namespace {

// The widths in this text are literals, while the check below takes them from Widths(); if the
// engine's widths change, this text has to be changed by hand.
constexpr const char* kHelp =
    "Uso: cmc7 digitos --compe C --banco B --agencia A --conta T --cheque Q\n"
    "                  [--formato tsv|csv|json]\n"
    "Completa cada campo com zeros à esquerda, como a janela faz ao sair dele\n"
    "(compe 3, banco 3, agência 4, conta 10, cheque 6), e calcula o dígito da\n"
    "agência e os dígitos C1 (compe, banco e agência), C2 (conta) e C3\n"
    "(cheque). Um campo omitido vale como vazio (só zeros). Cada campo tem só\n"
    "dígitos, no máximo a sua largura; outro valor dá a mensagem e saída 1.\n";

} // namespace

// Checks all five values before the engine sees one of them, so that a single message names every
// bad field and CompletaLinha gets only digits within their widths.
int Digitos(const std::vector<std::string>& args)
{
    ParsedArgs parsed;
    Format format = Format::Tsv;
    if (const auto status = ParseCommand({"digitos", kHelp, {"compe", "banco", "agencia", "conta", "cheque"}, {}},
                                         args, parsed, format)) {
        return *status;
    }
    // Each field holds digits only, no more than its width; empty is fine
    // (the window fills it with zeros).
    std::string problems;
    const FieldWidths& w = Widths();
    // The order here is the order of the problems in the message. An omitted option is checked as
    // "", which passes; --banco 12x adds --banco: só dígitos, no máximo 3 ("12x").
    for (const auto& [name, digits] : std::array<std::pair<const char*, std::size_t>, 5>{
             {{"compe", w.compe}, {"banco", w.banco}, {"agencia", w.agencia}, {"conta", w.conta}, {"cheque", w.cheque}}}) {
        std::string problem = DigitsProblem(std::string("--") + name, parsed.Value(name).value_or(""), digits);
        if (!problem.empty()) {
            problems += (problems.empty() ? "" : "; ") + problem;
        }
    }
    if (!problems.empty()) {
        Complain("digitos: " + problems);
        return kExitInvalid;
    }
    // All five arguments are strings, so two swapped ones would still compile: the order is compe,
    // banco, agencia, conta, cheque, with conta before cheque.
    const TCMC7::LinhaSuperior l = TCMC7::CompletaLinha(
        parsed.Value("compe").value_or(""), parsed.Value("banco").value_or(""),
        parsed.Value("agencia").value_or(""), parsed.Value("conta").value_or(""),
        parsed.Value("cheque").value_or(""));

    // One list feeds the three formats, so its order is the column order in each. The four check
    // digits are single characters and become one-character strings to fit the same writers.
    const std::array<std::pair<const char*, std::string>, 9> columns = {{
        {"compe", l.Compe},
        {"banco", l.Banco},
        {"agencia", l.Agencia},
        {"dv_agencia", std::string(1, l.DVAgencia)},
        {"c1", std::string(1, l.C1)},
        {"conta", l.Conta},
        {"c2", std::string(1, l.C2)},
        {"cheque", l.Cheque},
        {"c3", std::string(1, l.C3)},
    }};
    std::string text;
    if (format == Format::Json) {
        text = "{";
        for (const auto& [name, value] : columns) {
            // A length above 1 means that a pair already follows the opening brace, so the first
            // pair gets no comma.
            text += text.size() > 1 ? ",\"" : "\"";
            text += name;
            text += "\":";
            AppendJsonString(text, value);
        }
        text += "}\n";
    } else {
        const bool csv = format == Format::Csv;
        const char sep = csv ? ',' : '\t';
        const std::string_view end = RowEnd(csv ? Format::Csv : Format::Tsv);
        std::string header;
        std::string values;
        for (const auto& [name, value] : columns) {
            // Header and values grow together; the column names are not empty, so the header alone
            // tells whether a separator is due.
            if (!header.empty()) {
                header += sep;
                values += sep;
            }
            header += name;
            csv ? AppendCsvField(values, value) : AppendTsvField(values, value);
        }
        text = header + std::string(end) + values + std::string(end);
    }
    Output out(STDOUT_FILENO);
    out.Write(text);
    return kExitOk;
}

} // namespace cli

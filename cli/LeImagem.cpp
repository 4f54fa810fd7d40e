// cmc7 le-imagem: reads the band in each picture file, a row per picture
// or per page of a TIFF.
#include "BandReader.h"
#include "BandReport.h"
#include "Commands.h"
#include "ImageCommands.h"
#include "ImageFiles.h"
#include "Output.h"
#include "Stop.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <unistd.h>

namespace cli {
namespace {

// Turns each picture into one output row and the whole run into an exit status. LeImagem parses
// the arguments, writes the column header for TSV and CSV, and gives the decoder a callback that
// runs once per decoded page. The callback reads the band, has AppendImageRow format the result
// into a text buffer shared by the whole run, and writes it out. A failure of the file as a whole
// comes back as the decoder's return value and gets its own row. Rows go to standard output;
// progress and the closing summary go to standard error.
constexpr const char* kHelp =
    "Uso: cmc7 le-imagem [--formato tsv|csv|json] ARQUIVO...\n"
    "Lê a banda CMC-7 em cada imagem (PNG, JPEG, TIFF ou WebP; o TIFF também\n"
    "de várias páginas, como gravam os scanners de cheque); - lê a imagem da\n"
    "entrada padrão.\n"
    "\n"
    "Uma linha de saída por imagem, ou por página de um TIFF, com as colunas\n"
    "arquivo, pagina, banda (com ? em cada caractere incerto), situacao\n"
    "(valida, invalida ou erro), motivo, compe, banco, agencia, cheque, conta.\n"
    "Em JSON, cada linha traz também os cantos da banda na imagem (cantos, em\n"
    "pixels) e a confiança de cada caractere (confiancas, de 0 a 1).\n"
    "\n"
    "Imagens de mais de 100 megapixels são recusadas antes de decodificadas.\n"
    "\n"
    "  --formato tsv|csv|json  separado por tabulação (padrão), CSV (RFC 4180)\n"
    "                          ou JSON Lines\n"
    "  --help                  esta ajuda\n"
    "\n"
    "Um resumo vai para a saída de erro (e o andamento, com muitos arquivos\n"
    "num terminal). Saída: 0 todas as imagens com banda válida, 1 alguma sem\n"
    "banda válida (não encontrada, incerta ou com dígito verificador errado),\n"
    "2 arquivo que não se lê como imagem, ou erro de uso.\n";

// Above this many files, a terminal shows how far the reading has gone.
constexpr std::size_t kFilesForProgress = 5;

// The order is shared: the TSV and CSV header prints these names left to right, and AppendImageRow
// takes its JSON keys from index 5 on, so its list of values must follow the same order.
constexpr std::array<const char*, 10> kColumns = {"arquivo", "pagina", "banda", "situacao", "motivo",
                                                  "compe",   "banco",  "agencia", "cheque",  "conta"};

// Erro means that no picture could be decoded. A picture that was decoded but whose band was not
// found or not fully read is Invalida.
enum class Situacao { Valida, Invalida, Erro };

const char* Nome(Situacao s)
{
    return s == Situacao::Valida ? "valida" : s == Situacao::Invalida ? "invalida" : "erro";
}

// Counts rows, not files: a TIFF of three pages adds three, and a file that fails after giving
// pages adds one error on top of them.
struct Totais {
    std::uint64_t validas = 0, invalidas = 0, erros = 0;
};

// Only 1 takes the singular, so zero gives "0 imagens".
std::string Plural(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// std::to_chars ignores the locale, so the decimal mark is always the point that JSON requires;
// 12.34 with one decimal gives "12.3".
void AppendNumber(std::string& out, double v, int decimals)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    out.append(buffer, r.ptr);
}

// One row: `lida` is null for a file or a page that could not be decoded,
// `page` 0 for a file that gave no page.
void AppendImageRow(std::string& out, Format format, std::string_view file, int page, Situacao situacao,
                    std::string_view motivo, const cmc7::BandaLida* lida)
{
    // Separate from Encontrada, which governs the band text, corners and confidences: a band can
    // be found and shown while its five fields stay empty or null.
    const bool parts = lida != nullptr && lida->Leitura.TemBanda();
    const std::array<std::string_view, 5> values = {
        parts ? lida->Leitura.Compe() : "", parts ? lida->Leitura.Banco() : "",
        parts ? lida->Leitura.Agencia() : "", parts ? lida->Leitura.Cheque() : "",
        parts ? lida->Leitura.Conta() : ""};
    if (format == Format::Json) {
        out += "{\"arquivo\":";
        AppendJsonString(out, file);
        out += ",\"pagina\":";
        // JSON marks what is missing with null, where TSV and CSV leave the column empty.
        out += page > 0 ? std::to_string(page) : "null";
        out += ",\"banda\":";
        if (lida != nullptr && lida->Encontrada) {
            AppendJsonString(out, lida->Texto);
        } else {
            out += "null";
        }
        out += ",\"situacao\":\"";
        out += Nome(situacao);
        out += "\",\"motivo\":";
        AppendJsonString(out, motivo);
        for (std::size_t i = 0; i < values.size(); ++i) {
            out += ",\"";
            // The first five columns are written by hand above, so i = 0 gives "compe" and i = 4
            // gives "conta".
            out += kColumns[5 + i];
            out += "\":";
            if (parts) {
                AppendJsonString(out, values[i]);
            } else {
                out += "null";
            }
        }
        out += ",\"cantos\":";
        // Corners come out as [x,y] pairs inside one array; without a found band both keys are
        // still present, as null, so every JSON row has the same keys.
        if (lida != nullptr && lida->Encontrada) {
            out += '[';
            for (std::size_t i = 0; i < lida->Cantos.size(); ++i) {
                out += i == 0 ? "[" : ",[";
                AppendNumber(out, lida->Cantos[i].x, 1);
                out += ',';
                AppendNumber(out, lida->Cantos[i].y, 1);
                out += ']';
            }
            out += "],\"confiancas\":[";
            for (std::size_t i = 0; i < lida->Confiancas.size(); ++i) {
                if (i > 0) {
                    out += ',';
                }
                AppendNumber(out, static_cast<double>(lida->Confiancas[i]), 3);
            }
            out += "]}\n";
        } else {
            out += "null,\"confiancas\":null}\n";
        }
        return;
    }
    const bool csv = format == Format::Csv;
    const auto field = [&](std::string_view text) { csv ? AppendCsvField(out, text) : AppendTsvField(out, text); };
    const char sep = csv ? ',' : '\t';
    field(file);
    out += sep;
    if (page > 0) {
        out += std::to_string(page);
    }
    out += sep;
    if (lida != nullptr && lida->Encontrada) {
        field(lida->Texto);
    }
    out += sep;
    out += Nome(situacao);
    out += sep;
    field(motivo);
    // These are empty when there are no parts, but their separators are still written, which keeps
    // the row at ten columns.
    for (const std::string_view v : values) {
        out += sep;
        out += v;
    }
    out += RowEnd(format);
}

// "\r" and the line, wiped again by an empty one.
void Progress(const std::string& line)
{
    // The escape sequence clears to the end of the line, so a shorter text leaves no tail of a
    // longer one; with no newline, the next call overwrites the same line.
    std::fprintf(stderr, "\r\033[K%s", line.c_str());
    std::fflush(stderr);
}

} // namespace

int LeImagem(const std::vector<std::string>& args)
{
    ParsedArgs parsed;
    Format format = Format::Tsv;
    // A status here ends the command before anything is written to the output.
    if (const auto status = ParseCommand({"le-imagem", kHelp, {}, {}, true}, args, parsed, format)) {
        return *status;
    }
    const std::vector<std::string>& files = parsed.operands;
    if (files.empty()) {
        Complain("le-imagem: falta ARQUIVO (ou - para a entrada padrão) (veja cmc7 le-imagem --help)");
        return kExitError;
    }
    Output out(STDOUT_FILENO);
    std::string text;
    // JSON Lines has no header because each row carries its own keys.
    if (format != Format::Json) {
        const char sep = format == Format::Csv ? ',' : '\t';
        for (std::size_t i = 0; i < kColumns.size(); ++i) {
            if (i > 0) {
                text += sep;
            }
            text += kColumns[i];
        }
        text += RowEnd(format);
        out.Write(text);
    }
    // Six files or more are needed, and standard error must be a terminal, since the control
    // characters would only clutter a log.
    const bool progress = files.size() > kFilesForProgress && ::isatty(STDERR_FILENO) == 1;
    // Ctrl-C or SIGTERM stops between files: the rows made so far stay whole.
    CatchStopSignals();
    Totais totais;
    int stop = 0;
    // The signal is polled only while a file remains, so one that arrives during the last file is
    // picked up after the loop.
    for (std::size_t n = 0; n < files.size() && (stop = StopSignal()) == 0; ++n) {
        const std::string& file = files[n];
        if (progress) {
            Progress("cmc7: lendo " + std::to_string(n + 1) + " de " + std::to_string(files.size()) + " arquivos");
        }
        // Each page is read and its row written before the next is decoded.
        const auto page = [&](cmc7::PaginaImagem&& p) {
            text.clear();
            if (!p.Erro.empty()) {
                ++totais.erros;
                AppendImageRow(text, format, file, p.Pagina, Situacao::Erro, p.Erro, nullptr);
            } else {
                const cmc7::BandaLida lida = cmc7::LeBandaImagem(p.Imagem.view());
                // Releases the pixels before the row is written. The result is still used below,
                // so it must not point into the picture.
                p.Imagem = cmc7::GrayImage();
                const bool ok = lida.Lida();
                ++(ok ? totais.validas : totais.invalidas);
                AppendImageRow(text, format, file, p.Pagina, ok ? Situacao::Valida : Situacao::Invalida,
                               ok ? std::string() : cmc7::MotivoLeitura(lida), &lida);
            }
            out.Write(text);
        };
        const std::string erro =
            file == "-" ? cmc7::LeDescritorImagem(STDIN_FILENO, page) : cmc7::LeArquivoImagem(file, page);
        // Page errors arrive through the callback; this one concerns the file itself, so its row
        // has page 0 and follows any page rows already written.
        if (!erro.empty()) {
            ++totais.erros;
            text.clear();
            AppendImageRow(text, format, file, 0, Situacao::Erro, erro, nullptr);
            out.Write(text);
        }
        // Hands over each file's rows before the next, possibly slow, file is started.
        out.Flush();
    }
    if (progress) {
        Progress("");
    }
    if (stop == 0) {
        stop = StopSignal();
    }
    if (stop != 0) {
        std::fprintf(stderr, "%s\n", StopMessage(stop).c_str());
    }
    // Two valid pages and one invalid give "3 imagens: 2 válidas, 1 inválida, 0 com erro".
    const std::uint64_t total = totais.validas + totais.invalidas + totais.erros;
    std::fprintf(stderr, "%s: %s, %s, %s\n", Plural(total, "imagem", "imagens").c_str(),
                 Plural(totais.validas, "válida", "válidas").c_str(),
                 Plural(totais.invalidas, "inválida", "inválidas").c_str(),
                 Plural(totais.erros, "com erro", "com erro").c_str());
    // A stop outranks the totals, which may cover only part of the files.
    if (stop != 0) {
        return StopStatus(stop);
    }
    // The worst result wins: one error among many invalid bands still returns kExitError.
    return totais.erros > 0 ? kExitError : totais.invalidas > 0 ? kExitInvalid : kExitOk;
}

} // namespace cli

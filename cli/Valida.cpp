// cmc7 valida: judges every line of the inputs as a band text.
#include "BandReport.h"
#include "CMC7.h"
#include "Commands.h"
#include "LineReader.h"
#include "OrderedWorkers.h"
#include "Output.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace cli {
namespace {

constexpr const char* kHelp =
    "Uso: cmc7 valida [OPÇÕES] [ARQUIVO...]\n"
    "Julga cada linha dos arquivos (ou da entrada padrão, sem ARQUIVO ou com -)\n"
    "como uma banda CMC-7 capturada por leitora: só os dígitos contam, e de uma\n"
    "linha com mais de 255 bytes só os primeiros 255.\n"
    "\n"
    "Uma linha de saída por linha de entrada, na ordem, com as colunas\n"
    "linha, situacao (valida/invalida), motivo, compe, banco, agencia, cheque, conta\n"
    "(e arquivo à frente, quando há mais de um arquivo).\n"
    "\n"
    "  --formato tsv|csv|json  separado por tabulação (padrão), CSV (RFC 4180)\n"
    "                          ou JSON Lines\n"
    "  --so-invalidas          só as linhas inválidas\n"
    "  --contagem              só os totais\n"
    "  --help                  esta ajuda\n"
    "\n"
    "Um resumo vai para a saída de erro. Saída: 0 todas válidas, 1 alguma\n"
    "inválida, 2 erro de uso ou de leitura.\n";

struct Options {
    Format format = Format::Tsv;
    bool onlyInvalid = false;
    bool countOnly = false;
    bool withFile = false;
};

struct Totals {
    std::uint64_t lines = 0, valid = 0;
};

// One batch of lines on its way through a worker.  Jobs are reused, so
// their buffers are allocated once.
struct Job {
    LineBatch batch;
    std::uint64_t firstLine = 0;
    std::string rows;
    Totals totals;
};

void RunJob(Job& job, const Options& options, std::string_view file)
{
    job.rows.clear();
    job.totals = Totals{};
    job.totals.lines = job.batch.lines();
    if (options.countOnly) {
        ForEachLine(job.batch.text(), [&](std::string_view line) {
            job.totals.valid += TCMC7::ValidaCMC7(line) ? 1U : 0U;
        });
        return;
    }
    std::uint64_t number = job.firstLine;
    ForEachLine(job.batch.text(), [&](std::string_view line) {
        const Verdict verdict = Judge(line);
        job.totals.valid += verdict.valid ? 1U : 0U;
        if (!(options.onlyInvalid && verdict.valid)) {
            AppendRow(job.rows, options.format, options.withFile, file, number, verdict);
        }
        ++number;
    });
}

// Judges one input in batches on the workers, writing rows in input order.
// Returns 0, or the errno of a read error (what was read is still judged).
int ValidateInput(int fd, const std::string& file, const Options& options, OrderedWorkers& workers,
                  Output& out, Totals& totals)
{
    // Enough batches in flight to keep both cores busy, few enough that
    // memory stays bounded whatever the input.
    constexpr std::size_t kInFlight = 4;
    std::array<Job, kInFlight> jobs;
    std::size_t oldest = 0;
    std::size_t inFlight = 0;
    const auto collect = [&] {
        workers.CollectOldest();
        const Job& done = jobs[oldest];
        out.Write(done.rows);
        totals.lines += done.totals.lines;
        totals.valid += done.totals.valid;
        oldest = (oldest + 1) % kInFlight;
        --inFlight;
    };
    LineReader reader(fd);
    std::uint64_t nextLine = 1;
    for (;;) {
        Job& job = jobs[(oldest + inFlight) % kInFlight];
        if (!reader.Next(job.batch)) {
            break;
        }
        if (!options.countOnly) { // rows need their line numbers now
            job.firstLine = nextLine;
            nextLine += job.batch.lines();
        }
        workers.Submit([&job, &options, &file] { RunJob(job, options, file); });
        if (++inFlight == kInFlight) {
            collect();
        }
    }
    while (inFlight > 0) {
        collect();
    }
    return reader.Error();
}

std::string Plural(std::uint64_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

void WriteCounts(Output& out, Format format, const Totals& t)
{
    const std::uint64_t invalid = t.lines - t.valid;
    std::string text;
    if (format == Format::Json) {
        text = "{\"linhas\":" + std::to_string(t.lines) + ",\"validas\":" + std::to_string(t.valid)
            + ",\"invalidas\":" + std::to_string(invalid) + "}\n";
    } else {
        const std::string sep = format == Format::Csv ? "," : "\t";
        const std::string end(RowEnd(format));
        text = "linhas" + sep + "validas" + sep + "invalidas" + end + std::to_string(t.lines) + sep
            + std::to_string(t.valid) + sep + std::to_string(invalid) + end;
    }
    out.Write(text);
}

} // namespace

int Valida(const std::vector<std::string>& args)
{
    ParsedArgs parsed;
    Options options;
    if (const auto status =
            ParseCommand({"valida", kHelp, {}, {"so-invalidas", "contagem"}, true}, args, parsed, options.format)) {
        return *status;
    }
    options.onlyInvalid = parsed.Has("so-invalidas");
    options.countOnly = parsed.Has("contagem");
    std::vector<std::string> files = parsed.operands;
    if (files.empty()) {
        files.emplace_back("-");
    }
    options.withFile = files.size() > 1;

    Output out(STDOUT_FILENO);
    if (!options.countOnly) {
        std::string header;
        AppendHeader(header, options.format, options.withFile);
        out.Write(header);
    }
    OrderedWorkers workers(std::max(1U, std::thread::hardware_concurrency()));
    Totals totals;
    bool failed = false;
    for (const std::string& file : files) {
        const InputFile input(file);
        int error = input.error();
        if (error == 0) {
            error = ValidateInput(input.fd(), file, options, workers, out, totals);
        }
        if (error != 0) {
            out.Flush(); // rows already judged come before the complaint
            Complain((input.isStdin() ? std::string("entrada padrão") : file) + ": " + ErrnoText(error));
            failed = true;
        }
    }
    if (options.countOnly) {
        WriteCounts(out, options.format, totals);
    }
    out.Flush();
    const std::uint64_t invalid = totals.lines - totals.valid;
    std::fprintf(stderr, "%s: %s, %s\n", Plural(totals.lines, "linha", "linhas").c_str(),
                 Plural(totals.valid, "válida", "válidas").c_str(),
                 Plural(invalid, "inválida", "inválidas").c_str());
    if (failed) {
        return kExitError;
    }
    return invalid == 0 ? kExitOk : kExitInvalid;
}

} // namespace cli

// cmc7 valida: judges every line of the inputs as a band text.
#include "Valida.h"

#include "BandReport.h"
#include "BandScan.h"
#include "CMC7.h"
#include "Commands.h"
#include "LineReader.h"
#include "OrderedWorkers.h"
#include "Output.h"
#include "Stop.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace cli {
namespace {

constexpr const char* kHelp =
    "Uso: cmc7 valida [OPÇÕES] [ARQUIVO...]\n"
    "Julga cada linha dos arquivos (ou da entrada padrão, sem ARQUIVO ou com -)\n"
    "como uma banda CMC-7 capturada por leitora: só os dígitos contam, e de uma\n"
    "linha com mais de 255 bytes só os primeiros 255. Uma linha termina em LF,\n"
    "em CR ou em CR LF.\n"
    "\n"
    "Uma linha de saída por linha de entrada, na ordem, com as colunas\n"
    "linha, situacao (valida/invalida), motivo, compe, banco, agencia, cheque, conta\n"
    "(e arquivo à frente, quando há mais de um arquivo). Lidas de um pipe ou de\n"
    "um terminal, cada linha tem a sua saída assim que termina.\n"
    "\n"
    "  --formato tsv|csv|json  separado por tabulação (padrão), CSV (RFC 4180)\n"
    "                          ou JSON Lines\n"
    "  --so-invalidas          só as linhas inválidas\n"
    "  --contagem              só os totais\n"
    "  --help                  esta ajuda\n"
    "\n"
    "Um arquivo comum é mapeado na memória ou lido em blocos, o que gastar\n"
    "menos nesta máquina; CMC7_LEITURA=mapa ou CMC7_LEITURA=leitura escolhe.\n"
    "\n"
    "Um resumo vai para a saída de erro. Saída: 0 todas válidas, 1 alguma\n"
    "inválida, 2 erro de uso ou de leitura, 130 ou 143 se interrompido (Ctrl-C,\n"
    "SIGTERM) depois da última linha de saída inteira.\n";

using Options = ValidaOptions;
using Totals = ValidaTotals;

// Rows written together, a little after their lines are read; a batch's
// rows may pass options.rowsMax by this many rows.
constexpr std::size_t kRowGroup = 16;

// Mapped pages are let go this many bytes at a time.
constexpr std::size_t kReleaseStep = std::size_t{4} << 20;

// Passes a line number from one batch to the next: 0 until it is known.
using Baton = std::atomic<std::uint64_t>;

// One batch of lines on its way through a worker.  Jobs are reused, so
// their buffers are allocated once.
struct Job {
    std::string_view text;                     // complete lines
    LineBatch batch;                           // holds them when read
    std::array<char, kLineHeadMax + 1> head{}; // or the head of a long line
    bool started = false;
    std::size_t judged = 0;      // bytes of text judged so far
    LineNumber number{1};        // number of the next line to judge
    const Baton* before = nullptr; // the number of this batch's first line
    Baton* after = nullptr;        // the number of the next batch's first line
    TCMC7::FinsDeLinha ends;        // where its lines end, found once
    std::unique_ptr<char[]> rows;
    std::size_t rowsSize = 0;
    Totals totals;
};

// Judges the job's lines from where it stopped, until its rows reach
// options.rowsMax.  Returns true once every line is judged.
bool RunJob(Job& job, const Options& options, std::string_view fileColumn)
{
    if (options.countOnly) {
        // The engine's batch: the validity of each line alone, no reading built.
        const TCMC7::Contagem c = TCMC7::ContaLinhas(job.text);
        job.totals.lines = c.Linhas;
        job.totals.valid = c.Validas;
        job.judged = job.text.size();
        return true;
    }
    if (!job.started) {
        // The line ends are found first, once: their count tells the next
        // batch its first number without waiting for this one's rows.
        job.started = true;
        job.totals = Totals{};
        job.ends.Acha(job.text);
        job.totals.lines = job.ends.Linhas();
        std::uint64_t first = 0;
        while ((first = job.before->load(std::memory_order_acquire)) == 0) {
            job.before->wait(0, std::memory_order_acquire);
        }
        job.after->store(first + job.totals.lines, std::memory_order_release);
        job.after->notify_all();
        job.number = LineNumber(first);
    }
    char* out = job.rows.get();
    const char* const full = out + options.rowsMax;
    std::uint64_t valid = 0;
    const Format format = options.format;
    const bool onlyInvalid = options.onlyInvalid;
    // Lines are read kRowGroup at a time, then their rows written.  The
    // engine's fastest way gives each line's digits and verdict from one
    // packing of them, written straight into the rows' sources; only a band
    // with a wrong check digit, whose row says which, is read whole.
    const cmc7_detail::ReadingWay& way = cmc7_detail::BestReadingWay();
    const char* const textEnd = job.text.data() + job.text.size();
    std::array<RowSource, kRowGroup> group;
    std::array<const char*, kRowGroup> begins;
    std::array<std::size_t, kRowGroup> sizes;
    std::array<unsigned, kRowGroup> got;
    std::size_t grouped = 0;
    const auto writeGroup = [&] {
        if (grouped == 0) {
            return;
        }
        way.digitsOfLines(begins.data(), sizes.data(), grouped, textEnd, group[0].Band(), sizeof(RowSource),
                          got.data());
        for (std::size_t i = 0; i < grouped; ++i) {
            TCMC7::Leitura& reading = group[i].reading;
            reading.Digitos = got[i] & 0xFFu;
            reading.Valida = (got[i] >> 8) != 0;
            if (reading.TemBanda() && !reading.Valida) [[unlikely]] {
                reading = way.read({begins[i], sizes[i]});
            }
        }
        out = WriteRows(out, format, fileColumn, job.number, group.data(), grouped, onlyInvalid, valid);
        grouped = 0;
    };
    job.judged = job.ends.Cada(job.judged, [&](const char* begin, const char* end) {
        begins[grouped] = begin;
        sizes[grouped] = static_cast<std::size_t>(end - begin);
        if (++grouped < kRowGroup) {
            return true;
        }
        writeGroup();
        return out < full;
    });
    writeGroup();
    job.totals.valid += valid;
    job.rowsSize = static_cast<std::size_t>(out - job.rows.get());
    return job.judged == job.text.size();
}

// The name of the file mapped now, for the message if it shrinks under us.
std::atomic<const char*> gMappedName{nullptr};

extern "C" void FileShrank(int)
{
    const auto say = [](const char* text) {
        std::size_t n = 0;
        while (text[n] != '\0') {
            ++n;
        }
        (void)!::write(STDERR_FILENO, text, n);
    };
    const char* name = gMappedName.load();
    say("cmc7: ");
    say(name != nullptr ? name : "");
    say(": o arquivo diminuiu durante a leitura\n");
    ::_exit(kExitError);
}

// Files smaller than this are mapped without a trial: the trial would cost
// more than a wrong choice.
constexpr std::size_t kTrialMin = std::size_t{32} << 20;

// Where batches come from.  A regular file is mapped and cut into batches
// in place, its pages let go as soon as their rows are out, or read in
// blocks of options.fileBlock (FileReading); anything else (a pipe, a
// terminal, a device) is read in blocks of options.readBlock.
class Source {
public:
    Source(int fd, const std::string& name, const Options& options)
        : fd_(fd), batchBytes_(options.batchBytes), longLine_(options.longLine), reader_(fd, options.readBlock)
    {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            return; // reading will say why
        }
        live_ = S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode) || S_ISSOCK(st.st_mode);
        // Standard input may have been read from already: it is judged from
        // where it stands, and left at the end of what was judged, so that
        // whatever reads it next (a second "-", the rest of a script) does
        // not see the same lines again.
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (S_ISREG(st.st_mode)) {
            reader_.SetBlockSize(options.fileBlock);
        }
        if (S_ISREG(st.st_mode) && at >= 0 && st.st_size > at && Maps(options.reading, fd, at, st.st_size)) {
            const auto size = static_cast<std::size_t>(st.st_size);
            void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
            if (map != MAP_FAILED) {
                map_ = static_cast<const char*>(map);
                size_ = size;
                pos_ = static_cast<std::size_t>(at);
                released_ = pos_ / PageSize() * PageSize();
                ::madvise(map, size, MADV_SEQUENTIAL);
                shownName_ = name == "-" ? "entrada padrão" : name;
                gMappedName.store(shownName_.c_str());
            }
        }
    }
    ~Source()
    {
        if (map_ != nullptr) {
            gMappedName.store(nullptr);
            ::munmap(const_cast<char*>(map_), size_);
            ::lseek(fd_, static_cast<off_t>(pos_), SEEK_SET);
        }
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    // Lines come one at a time from a writer (a pipe, a terminal): the rows
    // of the lines already complete go out before waiting for more.
    bool WouldWait() const
    {
        if (!live_) {
            return false;
        }
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 0;
    }

    // The next batch, possibly empty; false at the end of input or on a
    // read error.
    bool Next(Job& job)
    {
        if (map_ == nullptr) {
            if (!reader_.Next(job.batch)) {
                return false;
            }
            job.text = job.batch.text();
            return true;
        }
        if (pos_ >= size_) {
            return false;
        }
        const std::size_t cut = std::min(pos_ + batchBytes_, size_);
        std::size_t end = size_;
        if (cut < size_) {
            // The batch ends with the line that holds its last byte...
            const std::size_t reach = std::min(size_ - (cut - 1), longLine_);
            if (const char* lineEnd = FindLineEnd(map_ + cut - 1, reach)) {
                end = PastLineEnd(lineEnd);
            } else if (const char* last = LastLineEnd(map_ + pos_, cut - pos_)) {
                // ... unless that line is long: it makes a batch of its own.
                end = PastLineEnd(last);
            } else {
                return LongLine(job);
            }
        }
        job.text = std::string_view(map_ + pos_, end - pos_);
        pos_ = end;
        return true;
    }

    // The batch's rows are out: the mapped pages before its end may go.
    void Release(const Job& job)
    {
        if (map_ != nullptr && job.text.data() >= map_ && job.text.data() < map_ + size_) {
            ReleaseTo(static_cast<std::size_t>(job.text.data() + job.text.size() - map_));
        }
    }

    int Error() const { return reader_.Error(); }

private:
    static bool Maps(FileReading reading, int fd, off_t at, off_t size)
    {
        const auto from = static_cast<std::size_t>(at);
        const auto rest = static_cast<std::size_t>(size - at);
        switch (reading) {
        case FileReading::Map: return true;
        case FileReading::Read: return false;
        case FileReading::Choose: break;
        }
        return rest < kTrialMin || MapsCheaper(fd, from, rest);
    }

    // A line longer than a batch: only its head is judged, so only its
    // head is kept, and the pages scanned for its end are let go at once.
    // Its end may lie gigabytes away: a stop signal is heard between
    // pieces of the scan, and the line, not complete, gives no row (false,
    // as at the end of input).
    bool LongLine(Job& job)
    {
        const std::size_t head = std::min(kLineHeadMax, size_ - pos_);
        if (const char* lineEnd = FindLineEnd(map_ + pos_, head)) { // not so long after all
            const std::size_t end = PastLineEnd(lineEnd);
            job.text = std::string_view(map_ + pos_, end - pos_);
            pos_ = end;
            return true;
        }
        std::memcpy(job.head.data(), map_ + pos_, head);
        job.head[head] = '\n';
        job.text = std::string_view(job.head.data(), head + 1);
        std::size_t end = size_;
        for (std::size_t at = pos_ + head; at < size_;) {
            if (StopSignal() != 0) {
                job.text = {};
                return false; // standard input is left where the line began
            }
            const std::size_t chunk = std::min(longLine_, size_ - at);
            if (const char* lineEnd = FindLineEnd(map_ + at, chunk)) {
                end = PastLineEnd(lineEnd);
                break;
            }
            at += chunk;
            ReleaseTo(at);
        }
        pos_ = end;
        return true;
    }

    // The offset just past a line end in the map, the LF of a CR LF included.
    std::size_t PastLineEnd(const char* lineEnd) const
    {
        auto past = static_cast<std::size_t>(lineEnd - map_) + 1;
        if (*lineEnd == '\r' && past < size_ && map_[past] == '\n') {
            ++past;
        }
        return past;
    }

    // The last line end (CR or LF) in p[0, n), or nullptr.
    static const char* LastLineEnd(const char* p, std::size_t n)
    {
        const auto* lf = static_cast<const char*>(::memrchr(p, '\n', n));
        const auto* cr = static_cast<const char*>(::memrchr(p, '\r', n));
        return lf == nullptr ? cr : cr == nullptr ? lf : std::max(lf, cr);
    }

    static std::size_t PageSize()
    {
        static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return page;
    }

    void ReleaseTo(std::size_t offset)
    {
        const std::size_t to = offset / PageSize() * PageSize();
        // A few megabytes at a time: each release interrupts the workers.
        if (to >= released_ + kReleaseStep) {
            // Read-only pages of a file: if still wanted, they come back
            // from the page cache as they were.
            ::madvise(const_cast<char*>(map_) + released_, to - released_, MADV_DONTNEED);
            released_ = to;
        }
    }

    int fd_;
    std::string shownName_; // for the message if the mapped file shrinks
    std::size_t batchBytes_, longLine_;
    LineReader reader_;
    bool live_ = false;
    const char* map_ = nullptr;
    std::size_t size_ = 0, pos_ = 0, released_ = 0;
};

double ThreadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

bool MapsCheaper(int fd, std::size_t from, std::size_t size)
{
    // Two stretches of 4 MiB (less in a smaller file), one mapped and one
    // read, their line ends found as the batches find them.  Different
    // bytes for each, so that neither finds the other's in the caches.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t start = from / page * page;
    const std::size_t stretch = std::min(std::size_t{4} << 20, (from + size - start) / 4) / page * page;
    if (stretch == 0) {
        return true;
    }
    constexpr std::size_t kPiece = std::size_t{256} << 10;
    std::vector<std::uint64_t> masks(kPiece / 64);
    const auto find = [&](const char* p, std::size_t n) {
        for (std::size_t k = 0; k < n; k += kPiece) {
            bool cr = false;
            TCMC7::MarcaFinsDeLinha({p + k, std::min(kPiece, n - k)}, masks.data(), cr);
        }
    };
    const double t0 = ThreadSeconds();
    void* map = ::mmap(nullptr, stretch, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (map == MAP_FAILED) {
        return false;
    }
    find(static_cast<const char*>(map), stretch);
    ::munmap(map, stretch);
    const double t1 = ThreadSeconds();
    std::unique_ptr<char[]> buffer(new char[kPiece]);
    for (std::size_t k = 0; k < stretch; k += kPiece) {
        const ssize_t got = ::pread(fd, buffer.get(), kPiece, static_cast<off_t>(start + stretch + k));
        if (got <= 0) {
            break;
        }
        find(buffer.get(), static_cast<std::size_t>(got));
    }
    const double t2 = ThreadSeconds();
    return t1 - t0 <= t2 - t1;
}

int ValidateInput(int fd, const std::string& file, const Options& options, OrderedWorkers& workers, Output& out,
                  Totals& totals)
{
    const std::size_t inFlightMax = std::max<std::size_t>(1, options.inFlight);
    const std::string fileColumn = options.withFile ? FileColumn(options.format, file) : std::string();
    std::vector<Job> jobs(inFlightMax);
    // The longest text a batch can hold: a mapped batch with the line that
    // crosses its end, or a read with the head of a line begun before it.
    const std::size_t textMax = std::max(options.batchBytes + options.longLine + 2,
                                         std::max(options.readBlock, options.fileBlock) + kLineHeadMax + 1);
    for (Job& job : jobs) {
        if (!options.countOnly) {
            // Allocated here, where a refusal is told: a worker allocates nothing.
            job.rows.reset(new char[options.rowsMax + kRowGroup * (fileColumn.size() + kRowMax)]);
            job.ends.Reserva(textMax);
        }
    }
    // Batch k's first line number is in batons[k % (inFlightMax + 1)]: one
    // more baton than batches in flight, so none is reset while read.
    std::unique_ptr<Baton[]> batons(new Baton[inFlightMax + 1]);
    batons[0].store(1);
    Source source(fd, file, options);
    std::size_t submitted = 0, collected = 0;
    const auto collect = [&] {
        workers.CollectOldest();
        Job& job = jobs[collected % inFlightMax];
        out.Write({job.rows.get(), job.rowsSize});
        while (job.judged < job.text.size()) { // rows past options.rowsMax
            RunJob(job, options, fileColumn);
            out.Write({job.rows.get(), job.rowsSize});
        }
        totals.lines += job.totals.lines;
        totals.valid += job.totals.valid;
        source.Release(job);
        ++collected;
    };
    // A stop signal ends the reading; the batches in flight still get their
    // rows, so that the output ends at a row boundary.
    while (StopSignal() == 0) {
        if (source.WouldWait()) {
            while (collected < submitted) {
                collect();
            }
            out.Flush();
        }
        Job& job = jobs[submitted % inFlightMax];
        if (!source.Next(job)) {
            break;
        }
        if (job.text.empty()) {
            continue;
        }
        job.started = false;
        job.judged = 0;
        job.rowsSize = 0;
        job.before = &batons[submitted % (inFlightMax + 1)];
        job.after = &batons[(submitted + 1) % (inFlightMax + 1)];
        job.after->store(0);
        ++submitted;
        workers.Submit([&job, &options, &fileColumn] { RunJob(job, options, fileColumn); });
        if (submitted - collected == inFlightMax) {
            collect();
        }
    }
    while (collected < submitted) {
        collect();
    }
    return source.Error();
}

namespace {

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
    // How regular files are read is chosen by measurement; CMC7_LEITURA
    // sets it (mapa or leitura), for a machine where the trial misjudges.
    if (const char* reading = std::getenv("CMC7_LEITURA"); reading != nullptr && *reading != '\0') {
        if (std::string_view(reading) == "mapa") {
            options.reading = FileReading::Map;
        } else if (std::string_view(reading) == "leitura") {
            options.reading = FileReading::Read;
        } else {
            Complain(std::string("valida: CMC7_LEITURA deve ser mapa ou leitura, não ") + reading);
            return kExitError;
        }
    }
    options.onlyInvalid = parsed.Has("so-invalidas");
    options.countOnly = parsed.Has("contagem");
    if (options.countOnly) {
        // No rows to hold: larger batches, handed between threads less often.
        options.batchBytes = std::size_t{1} << 20;
    }
    options.fileBlock = options.batchBytes; // a file read has the batches of a file mapped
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
    CatchStopSignals();
    // A worker per core, and two batches in flight for each.  The workers
    // leave the stop signals to this thread, which may be waiting on input.
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1U, 8U);
    std::optional<HoldStopSignals> hold(std::in_place);
    OrderedWorkers workers(cores);
    hold.reset();
    options.inFlight = std::max<std::size_t>(4, 2 * cores);
    std::signal(SIGBUS, FileShrank);
    Totals totals;
    bool failed = false;
    for (const std::string& file : files) {
        if (StopSignal() != 0) {
            break;
        }
        const InputFile input(file);
        int error = input.error();
        if (error == 0) {
            error = ValidateInput(input.fd(), file, options, workers, out, totals);
        }
        if (error != 0) {
            out.Flush(); // rows already judged come before the complaint
            Complain((input.isStdin() ? std::string("entrada padrão") : VisibleUtf8(file)) + ": " + ErrnoText(error));
            failed = true;
        }
    }
    const int stop = StopSignal();
    if (options.countOnly && stop == 0) {
        WriteCounts(out, options.format, totals);
    }
    out.Flush();
    if (stop != 0) {
        std::fprintf(stderr, "%s\n", StopMessage(stop).c_str());
    }
    const std::uint64_t invalid = totals.lines - totals.valid;
    std::fprintf(stderr, "%s: %s, %s\n", Plural(totals.lines, "linha", "linhas").c_str(),
                 Plural(totals.valid, "válida", "válidas").c_str(),
                 Plural(invalid, "inválida", "inválidas").c_str());
    if (stop != 0) {
        return StopStatus(stop);
    }
    if (failed) {
        return kExitError;
    }
    return invalid == 0 ? kExitOk : kExitInvalid;
}

} // namespace cli

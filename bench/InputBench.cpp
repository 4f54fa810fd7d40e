// Ways of reading a file of lines, timed side by side with `wc -l` in the
// same run, every line judged by the engine.
//
//   cmc7_input_bench FILE [ROUNDS] [--julgar validade|leitura|lote|nada] [--ferramenta CMC7]
//
// Each round times, in an order that turns from round to round so that
// none always runs right after another: `wc -l FILE`; a fresh mapping of the
// file (one thread, two threads over its halves, with and without letting
// the pages go 4 MiB at a time as a reader with bounded memory must, and
// one thread asking the kernel to fill the page tables 4 MiB ahead); read()
// into one reused buffer of 1 MiB or 128 KiB; two threads taking turns at
// read(), each into its own buffer; two threads each pread()ing its half
// into its own buffer; the same file through a pipe from `cat` (`cat | wc -l`
// beside it): read() with the pipe as the system leaves it and enlarged to
// 1 MiB, one thread and two taking turns; and, given --ferramenta, the tool
// itself (`cmc7 valida --contagem` and its full rows, both to /dev/null).
//
// Printed for each: the median of each round's own ratio to that round's
// `wc -l` (the machine's load changes from minute to minute, a ratio taken
// within one round much less), and the processor time a line, this process
// and its children (cat, wc, the tool) together, with its ratio to wc's.
// Lines are judged for their validity alone (validade, the default), with
// the whole reading (leitura), in whole pieces by the engine's counting
// batch (lote, as `valida --contagem` does) or not at all (nada: what
// finding the lines costs).
//
// Line ends (LF, CR, or CR LF as one) are found 64 bytes at a time, with
// the widest vector instructions the processor has (chosen at run time) or
// 8 bytes at a time in plain integers.  The bench first times each of
// those ways alone over the same bytes in memory.
//
// Every way must give the same count of lines and of valid lines; the
// program fails if one does not.
#include "CMC7.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BENCH_X86 1
#endif

extern char** environ;

namespace {

struct Totals {
    std::uint64_t lines = 0, valid = 0;
    Totals& operator+=(const Totals& o)
    {
        lines += o.lines;
        valid += o.valid;
        return *this;
    }
    friend bool operator==(const Totals&, const Totals&) = default;
};

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stderr, "cmc7_input_bench: %s\n", what.c_str());
    std::exit(1);
}

[[noreturn]] void FailErrno(const std::string& what)
{
    Fail(what + ": " + std::strerror(errno));
}

// ---- Line ends, 64 bytes at a time --------------------------------------

// Writes, for each 64-byte block, the mask of its LF and CR bytes (bit i
// for byte i).
using EndMasks = void (*)(const char* p, std::size_t blocks, std::uint64_t* masks);

// A byte is zero exactly when the high bit comes out set: its low seven
// bits added to 0x7F carry into the high bit unless they are all zero.
inline std::uint64_t ZeroBytes(std::uint64_t x)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL;
    return ~(((x & low7) + low7) | x | low7);
}

void EndMasksPortable(const char* p, std::size_t blocks, std::uint64_t* masks)
{
    constexpr std::uint64_t lf = 0x0A0A0A0A0A0A0A0AULL, cr = 0x0D0D0D0D0D0D0D0DULL;
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t m = 0;
        for (unsigned k = 0; k < 8; ++k) {
            std::uint64_t w;
            std::memcpy(&w, p + 64 * b + 8 * k, 8);
            if constexpr (std::endian::native == std::endian::big) {
                w = __builtin_bswap64(w);
            }
            const std::uint64_t hits = ZeroBytes(w ^ lf) | ZeroBytes(w ^ cr);
            // Byte i's high bit moves to bit 56 + i; no two products meet.
            m |= (((hits >> 7) * 0x0102040810204080ULL) >> 56) << (8 * k);
        }
        masks[b] = m;
    }
}

#ifdef BENCH_X86
__attribute__((target("sse2"))) void EndMasksSse2(const char* p, std::size_t blocks, std::uint64_t* masks)
{
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (std::size_t b = 0; b < blocks; ++b) {
        std::uint64_t m = 0;
        for (unsigned k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64 * b + 16 * k));
            const auto bits = static_cast<std::uint32_t>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr))));
            m |= std::uint64_t{bits} << (16 * k);
        }
        masks[b] = m;
    }
}

__attribute__((target("avx2"))) void EndMasksAvx2(const char* p, std::size_t blocks, std::uint64_t* masks)
{
    const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
    for (std::size_t b = 0; b < blocks; ++b) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * b));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * b + 32));
        const auto mlo = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(lo, lf), _mm256_cmpeq_epi8(lo, cr))));
        const auto mhi = static_cast<std::uint32_t>(
            _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(hi, lf), _mm256_cmpeq_epi8(hi, cr))));
        masks[b] = std::uint64_t{mlo} | std::uint64_t{mhi} << 32;
    }
}

__attribute__((target("avx512f,avx512bw"))) void EndMasksAvx512(const char* p, std::size_t blocks,
                                                                 std::uint64_t* masks)
{
    const __m512i lf = _mm512_set1_epi8('\n'), cr = _mm512_set1_epi8('\r');
    for (std::size_t b = 0; b < blocks; ++b) {
        const __m512i v = _mm512_loadu_si512(p + 64 * b);
        masks[b] = _mm512_cmpeq_epi8_mask(v, lf) | _mm512_cmpeq_epi8_mask(v, cr);
    }
}
#endif

struct EndWay {
    const char* name;
    EndMasks masks;
    bool available;
};

std::vector<EndWay> EndWays()
{
    std::vector<EndWay> ways{{"portable", EndMasksPortable, true}};
#ifdef BENCH_X86
    __builtin_cpu_init();
    ways.push_back({"sse2", EndMasksSse2, __builtin_cpu_supports("sse2") != 0});
    ways.push_back({"avx2", EndMasksAvx2, __builtin_cpu_supports("avx2") != 0});
    ways.push_back({"avx512bw", EndMasksAvx512,
                    __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0});
#endif
    return ways;
}

EndMasks BestEndMasks()
{
    EndMasks best = EndMasksPortable;
    for (const EndWay& way : EndWays()) {
        if (way.available) {
            best = way.masks;
        }
    }
    return best;
}

// ---- Judging lines ---------------------------------------------------------

enum class Judge { Leitura, Validade, Lote, Nada };

// Each line's verdict: the whole reading, the validity alone, or nothing
// (only the lines counted, to show what finding them costs).  (Lote hands
// whole pieces of text to the engine's counting batch instead; a single
// line it judges as Validade does.)
template <Judge J>
inline bool Judged(const char* begin, const char* end)
{
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    if constexpr (J == Judge::Leitura) {
        return TCMC7::LeBanda(line).Valida;
    } else if constexpr (J == Judge::Validade || J == Judge::Lote) {
        return TCMC7::ValidaCMC7(line);
    } else {
        return false;
    }
}

// Cuts text into lines and judges each.  A line ends at LF, at CR, or at
// CR LF taken as one ending; the state that says "a CR just ended a line"
// is kept from one piece of text to the next.
class Cutter {
public:
    Cutter(EndMasks ends, Judge judge, bool flatten = false) : ends_(ends), judge_(judge), flatten_(flatten) {}

    // Judges the complete lines of p[0, n), which starts at a line's start;
    // returns where the unfinished last line starts (n if none).
    std::size_t Lines(const char* p, std::size_t n)
    {
        switch (judge_) {
        case Judge::Leitura: return LinesAs<Judge::Leitura>(p, n);
        case Judge::Validade: return LinesAs<Judge::Validade>(p, n);
        case Judge::Lote: return Batch(p, n);
        case Judge::Nada: break;
        }
        return LinesAs<Judge::Nada>(p, n);
    }

    // The last line of the input, without an ending (may be empty: none).
    void Last(const char* p, std::size_t n)
    {
        if (n > 0) {
            ++totals_.lines;
            totals_.valid += JudgeOne(p, p + std::min<std::size_t>(n, TCMC7::ShortTextMax)) ? 1U : 0U;
        }
    }
    // The next text starts after a CR that ended a line: an LF first is
    // part of that ending.
    void AfterCr(bool value) { afterCr_ = value; }
    bool AfterCr() const { return afterCr_; }
    const Totals& totals() const { return totals_; }

private:
    bool JudgeOne(const char* b, const char* e)
    {
        switch (judge_) {
        case Judge::Leitura: return Judged<Judge::Leitura>(b, e);
        case Judge::Validade:
        case Judge::Lote: return Judged<Judge::Validade>(b, e);
        case Judge::Nada: break;
        }
        return false;
    }

    // The complete lines handed whole to the engine's counting batch, which
    // finds their ends itself; only the last end is looked for here.
    std::size_t Batch(const char* p, std::size_t n)
    {
        const auto after = [&](int c) -> std::size_t {
            const void* at = ::memrchr(p, c, n);
            return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - p) + 1 : 0;
        };
        const std::size_t complete = std::max(after('\n'), after('\r'));
        const TCMC7::Contagem c = TCMC7::ContaLinhas({p, complete}, afterCr_);
        totals_.lines += c.Linhas;
        totals_.valid += c.Validas;
        return complete;
    }

    template <Judge J>
    std::size_t LinesAs(const char* p, std::size_t n)
    {
        // Masks a piece at a time, so that text and masks stay in the
        // nearest caches between the two passes.
        constexpr std::size_t kPiece = 4096;
        std::array<std::uint64_t, kPiece / 64 + 1> masks;
        std::array<std::uint32_t, kPiece + 4> places;
        std::size_t start = 0;
        std::size_t crEnd = afterCr_ ? 0 : SIZE_MAX; // where an LF would complete a CR LF
        std::uint64_t lines = 0, valid = 0;
        const auto end = [&](std::size_t pos) {
            const char c = p[pos];
            if (pos == crEnd && c == '\n') {
                start = pos + 1;
                crEnd = SIZE_MAX;
                return;
            }
            ++lines;
            valid += Judged<J>(p + start, p + std::min(pos, start + TCMC7::ShortTextMax)) ? 1U : 0U;
            crEnd = c == '\r' ? pos + 1 : SIZE_MAX;
            start = pos + 1;
        };
        for (std::size_t base = 0; base < n; base += kPiece) {
            const std::size_t len = std::min(kPiece, n - base);
            std::size_t blocks = len / 64;
            ends_(p + base, blocks, masks.data());
            if (len % 64 != 0) {
                alignas(64) std::array<char, 64> tail{};
                std::memcpy(tail.data(), p + base + 64 * blocks, len % 64);
                ends_(tail.data(), 1, masks.data() + blocks);
                ++blocks;
            }
            if (!flatten_) {
                // Bit by bit: the loop over a block's ends is left at an
                // unforeseeable count, a mispredicted branch a block.
                for (std::size_t b = 0; b < blocks; ++b) {
                    for (std::uint64_t m = masks[b]; m != 0; m &= m - 1) {
                        end(base + 64 * b + static_cast<std::size_t>(std::countr_zero(m)));
                    }
                }
                continue;
            }
            // The ends' places first, four written whether there or not:
            // a block's ends then cost no mispredicted branch each.
            std::size_t count = 0;
            for (std::size_t b = 0; b < blocks; ++b) {
                std::uint64_t m = masks[b];
                const auto at = static_cast<std::uint32_t>(64 * b);
                const auto many = static_cast<std::size_t>(std::popcount(m));
                std::uint32_t* out = places.data() + count;
                for (int k = 0; k < 4; ++k) {
                    out[k] = at + static_cast<std::uint32_t>(std::countr_zero(m));
                    m &= m - 1;
                }
                for (out += 4; m != 0; m &= m - 1) {
                    *out++ = at + static_cast<std::uint32_t>(std::countr_zero(m));
                }
                count += many;
            }
            for (std::size_t k = 0; k < count; ++k) {
                end(base + places[k]);
            }
        }
        totals_.lines += lines;
        totals_.valid += valid;
        afterCr_ = crEnd == start;
        return start;
    }

    EndMasks ends_;
    Judge judge_;
    bool flatten_;
    bool afterCr_ = false;
    Totals totals_;
};

// ---- Reading with read() or pread() into reused buffers -----------------

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Only a line's first 255 bytes are judged: a line that spans reads is
// carried over as its first 256 bytes at most.
constexpr std::size_t kHead = 256;

// The unfinished line carried from one read to the next.
struct Carry {
    std::array<char, kHead> head{};
    std::size_t size = 0;
    bool cut = false;     // the line is longer than its head: drop the rest
    bool afterCr = false; // the text before it ended with a CR ending a line
};

// A buffer with room for a carried head in front of each read.
struct Buffer {
    explicit Buffer(std::size_t bytes) : size(bytes), data(new char[kHead + bytes]) {}
    std::size_t size;
    std::unique_ptr<char[]> data;
};

// Where the first line ending in p[0, n) is, or n.
std::size_t FirstEnd(const char* p, std::size_t n)
{
    static const EndMasks ends = BestEndMasks();
    std::size_t i = 0;
    for (; i + 64 <= n; i += 64) {
        std::uint64_t m = 0;
        ends(p + i, 1, &m);
        if (m != 0) {
            return i + static_cast<std::size_t>(std::countr_zero(m));
        }
    }
    for (; i < n; ++i) {
        if (p[i] == '\n' || p[i] == '\r') {
            return i;
        }
    }
    return n;
}

// Given by Join when the whole read falls inside a long line's rest.
constexpr std::size_t kNothing = SIZE_MAX;

// Lays out carry + bytes[0, got) in the buffer, dropping what a cut line
// still had; returns the size of the text to cut into lines.
std::size_t Join(Carry& carry, char* buf, std::size_t got)
{
    char* bytes = buf + kHead;
    if (carry.cut) {
        const std::size_t end = FirstEnd(bytes, got);
        if (end == got) {
            return kNothing;
        }
        carry.cut = false;
        bytes += end;
        got -= end;
    }
    char* text = bytes - carry.size;
    std::memcpy(text, carry.head.data(), carry.size);
    const std::size_t n = carry.size + got;
    if (text != buf) {
        std::memmove(buf, text, n);
    }
    carry.size = 0;
    return n;
}

// Keeps the unfinished line p[0, n) for the next read.
void Keep(Carry& carry, const char* p, std::size_t n)
{
    const std::size_t head = std::min(n, kHead);
    std::memcpy(carry.head.data(), p, head);
    carry.size = head;
    carry.cut = n > kHead;
}

// Judges lines from fd by reads of `size` bytes: pread() from `from` to
// `to` when `to` is set, read() to the end otherwise.
Totals ReadLines(int fd, EndMasks ends, Judge judge, off_t from, off_t to, bool positional,
                 std::size_t bytes = kMiB)
{
    Buffer buffer(bytes);
    Carry carry;
    Cutter cutter(ends, judge);
    off_t at = from;
    for (;;) {
        std::size_t want = buffer.size;
        if (positional) {
            if (at >= to) {
                break;
            }
            want = static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(buffer.size)));
        }
        const ssize_t got = positional ? ::pread(fd, buffer.data.get() + kHead, want, at)
                                       : ::read(fd, buffer.data.get() + kHead, want);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailErrno("read");
        }
        if (got == 0) {
            break;
        }
        at += got;
        const std::size_t n = Join(carry, buffer.data.get(), static_cast<std::size_t>(got));
        if (n == kNothing) {
            continue;
        }
        const std::size_t rest = cutter.Lines(buffer.data.get(), n);
        Keep(carry, buffer.data.get() + rest, n - rest);
    }
    if (carry.size > 0) {
        cutter.Last(carry.head.data(), carry.size);
    }
    return cutter.totals();
}

// Threads taking turns at read() on one descriptor, each into its own
// buffer: the one that reads hands the unfinished line on to the next
// read, then judges its complete lines while the other reads.
Totals ReadInTurns(int fd, EndMasks ends, Judge judge, unsigned threads)
{
    std::mutex turn;
    Carry carry; // guarded by turn
    bool done = false;
    std::vector<Totals> totals(threads);
    const auto work = [&](unsigned me) {
        Buffer buffer(kMiB);
        Cutter cutter(ends, judge);
        for (;;) {
            std::size_t n = 0, complete = 0;
            bool afterCr = false;
            {
                const std::lock_guard lock(turn);
                if (done) {
                    break;
                }
                ssize_t got;
                do {
                    got = ::read(fd, buffer.data.get() + kHead, buffer.size);
                } while (got < 0 && errno == EINTR);
                if (got < 0) {
                    FailErrno("read");
                }
                if (got == 0) {
                    done = true;
                    if (carry.size > 0) {
                        cutter.AfterCr(carry.afterCr);
                        cutter.Last(carry.head.data(), carry.size);
                    }
                    break;
                }
                afterCr = carry.afterCr;
                n = Join(carry, buffer.data.get(), static_cast<std::size_t>(got));
                if (n == kNothing) {
                    continue;
                }
                // The complete lines end at the last line ending.
                const char* text = buffer.data.get();
                const auto after = [&](int c) -> std::size_t {
                    const void* at = ::memrchr(text, c, n);
                    return at != nullptr ? static_cast<std::size_t>(static_cast<const char*>(at) - text) + 1 : 0;
                };
                complete = std::max(after('\n'), after('\r'));
                Keep(carry, buffer.data.get() + complete, n - complete);
                if (complete > 0) {
                    carry.afterCr = buffer.data[complete - 1] == '\r';
                }
            }
            cutter.AfterCr(afterCr);
            cutter.Lines(buffer.data.get(), complete);
        }
        totals[me] = cutter.totals();
    };
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < threads; ++k) {
        pool.emplace_back(work, k);
    }
    work(0);
    for (std::thread& t : pool) {
        t.join();
    }
    Totals sum;
    for (const Totals& t : totals) {
        sum += t;
    }
    return sum;
}

// Where the first line starting at or after `at` starts, from the bytes
// around it (`before` is the byte at at - 1).
off_t LineStartFrom(int fd, off_t at, off_t size)
{
    if (at <= 0 || at >= size) {
        return std::clamp<off_t>(at, 0, size);
    }
    std::array<char, 4096> bytes;
    off_t pos = at - 1;
    bool afterCr = false;
    while (pos < size) {
        const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), pos);
        if (got <= 0) {
            FailErrno("pread");
        }
        for (ssize_t i = 0; i < got; ++i) {
            const char c = bytes[static_cast<std::size_t>(i)];
            if (afterCr) {
                return c == '\n' ? pos + i + 1 : pos + i;
            }
            if (c == '\n') {
                return pos + i + 1;
            }
            afterCr = c == '\r';
        }
        pos += got;
    }
    return size;
}

Totals PreadHalves(int fd, off_t size, EndMasks ends, Judge judge, unsigned threads)
{
    std::vector<off_t> starts;
    for (unsigned k = 0; k <= threads; ++k) {
        starts.push_back(LineStartFrom(fd, size * k / threads, size));
    }
    std::vector<Totals> totals(threads);
    std::vector<std::thread> pool;
    for (unsigned k = 0; k < threads; ++k) {
        pool.emplace_back([&, k] { totals[k] = ReadLines(fd, ends, judge, starts[k], starts[k + 1], true); });
    }
    Totals sum;
    for (unsigned k = 0; k < threads; ++k) {
        pool[k].join();
        sum += totals[k];
    }
    return sum;
}

// ---- A fresh mapping -------------------------------------------------------

// A fresh mapping of the whole file, cut in as many parts as threads, each
// part judged a window of 4 MiB at a time; `populate` asks the kernel to
// fill each window's page tables in one call, `release` lets the pages of
// each window go once judged (as a reader that keeps its memory bounded
// must: mapped pages count as the process's own).
Totals MapLines(int fd, off_t size, EndMasks ends, Judge judge, unsigned threads, bool populate, bool release)
{
    if (size == 0) {
        return {};
    }
    const auto bytes = static_cast<std::size_t>(size);
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_PRIVATE, fd, 0);
    if (map == MAP_FAILED) {
        FailErrno("mmap");
    }
    ::madvise(map, bytes, MADV_SEQUENTIAL);
    const char* p = static_cast<const char*>(map);
    std::vector<off_t> starts;
    for (unsigned k = 0; k <= threads; ++k) {
        starts.push_back(LineStartFrom(fd, size * k / threads, size));
    }
    std::vector<Totals> totals(threads);
    const auto work = [&](unsigned k) {
        Cutter cutter(ends, judge);
        const auto from = static_cast<std::size_t>(starts[k]);
        const auto to = static_cast<std::size_t>(starts[k + 1]);
        constexpr std::size_t kWindow = std::size_t{4} << 20;
        std::size_t at = from;
        while (at < to) {
            const std::size_t end = std::min(to, at + kWindow);
#ifdef MADV_POPULATE_READ
            if (populate) {
                // The page tables of the window filled in one call.
                const std::size_t page = 4096;
                const std::size_t lo = at / page * page;
                ::madvise(const_cast<char*>(p) + lo, end - lo, MADV_POPULATE_READ);
            }
#else
            (void)populate;
#endif
            const std::size_t from0 = at;
            at += cutter.Lines(p + at, end - at); // the unfinished line starts the next window
            if (release) {
                const std::size_t page = 4096;
                const std::size_t lo = (from0 + page - 1) / page * page, hi = at / page * page;
                if (hi > lo) {
                    ::madvise(const_cast<char*>(p) + lo, hi - lo, MADV_DONTNEED);
                }
            }
            if (at < to && end == to) {
                cutter.Last(p + at, to - at);
                break;
            }
            if (end < to && end - at > kWindow / 2) {
                // A line longer than half a window: its head judged, the
                // rest passed over.
                const std::size_t e = end + FirstEnd(p + end, to - end);
                cutter.Last(p + at, std::min(e - at, kHead));
                at = e;
                if (at < to) {
                    cutter.AfterCr(p[at] == '\r');
                    ++at;
                }
            }
        }
        totals[k] = cutter.totals();
    };
    std::vector<std::thread> pool;
    for (unsigned k = 1; k < threads; ++k) {
        pool.emplace_back(work, k);
    }
    work(0);
    for (std::thread& t : pool) {
        t.join();
    }
    ::munmap(map, bytes);
    Totals sum;
    for (const Totals& t : totals) {
        sum += t;
    }
    return sum;
}

// ---- Child processes ---------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& argv, int in, int out)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (in >= 0) {
        posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    }
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        errno = error;
        FailErrno("posix_spawnp " + argv[0]);
    }
    return pid;
}

// Waits for a child; status 1 is a result when `oneIsResult` (the tool
// says some line is invalid), anything else but 0 a failure.
void Reap(pid_t pid, const std::string& name, bool oneIsResult = false)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            FailErrno("waitpid");
        }
    }
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && !(oneIsResult && WEXITSTATUS(status) == 1))) {
        Fail(name + " failed");
    }
}

// Runs the tool on the file, its rows or totals to /dev/null.
void RunTool(const std::string& tool, const std::vector<std::string>& options, const std::string& file)
{
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) {
        FailErrno("/dev/null");
    }
    std::vector<std::string> argv{tool, "valida"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, null, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, tool.c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(null);
    if (error != 0) {
        errno = error;
        FailErrno("posix_spawn " + tool);
    }
    Reap(pid, tool, true);
}

// Runs `wc -l` on the file, or on `cat FILE |`, and gives its count.
std::uint64_t WcLines(const std::string& file, bool throughPipe)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        FailErrno("pipe");
    }
    pid_t cat = -1;
    pid_t wc = -1;
    if (throughPipe) {
        int feed[2];
        if (::pipe2(feed, O_CLOEXEC) != 0) {
            FailErrno("pipe");
        }
        cat = Spawn({"cat", file}, -1, feed[1]);
        ::close(feed[1]);
        wc = Spawn({"wc", "-l"}, feed[0], out[1]);
        ::close(feed[0]);
    } else {
        wc = Spawn({"wc", "-l", file}, -1, out[1]);
    }
    ::close(out[1]);
    std::array<char, 256> text{};
    std::size_t size = 0;
    ssize_t got;
    while ((got = ::read(out[0], text.data() + size, text.size() - 1 - size)) > 0) {
        size += static_cast<std::size_t>(got);
    }
    ::close(out[0]);
    Reap(wc, "wc -l");
    if (cat > 0) {
        Reap(cat, "cat");
    }
    return std::strtoull(text.data(), nullptr, 10);
}

// Judges what `cat FILE` writes into a pipe.
Totals PipeLines(const std::string& file, EndMasks ends, Judge judge, unsigned threads, bool enlarge)
{
    int feed[2];
    if (::pipe2(feed, O_CLOEXEC) != 0) {
        FailErrno("pipe");
    }
    if (enlarge) {
        ::fcntl(feed[0], F_SETPIPE_SZ, static_cast<int>(kMiB));
    }
    const pid_t cat = Spawn({"cat", file}, -1, feed[1]);
    ::close(feed[1]);
    const Totals t = threads == 1 ? ReadLines(feed[0], ends, judge, 0, 0, false)
                                  : ReadInTurns(feed[0], ends, judge, threads);
    ::close(feed[0]);
    Reap(cat, "cat");
    return t;
}

// ---- Timing ----------------------------------------------------------------

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Processor time of this process and of the children it has waited for
// (wc, cat), user and system.
double CpuSeconds()
{
    double total = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u{};
        ::getrusage(who, &u);
        total += static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
            + static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Processor time of the calling thread: what a loop over bytes in memory
// costs, however loaded the machine.
double ThreadSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 != 0 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Way {
    Way(std::string n, std::function<Totals()> r, bool ref = false) : name(std::move(n)), run(std::move(r)), reference(ref) {}
    std::string name;
    std::function<Totals()> run; // gives the totals, or the wc -l count as lines
    bool reference = false;      // wc -l, what the others are compared with
    std::vector<double> wall, cpu;
    Totals totals;
};

int OpenFile(const std::string& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        FailErrno(file);
    }
    return fd;
}

// Times each way of finding line ends over the same bytes in memory: the
// file's first MiB again and again (in the nearest caches) and its first
// 64 MiB once (from memory), the ends taken bit by bit or their places
// listed first.
void TimeEndWays(const std::string& file, off_t fileSize)
{
    const std::size_t size = static_cast<std::size_t>(std::min<off_t>(fileSize, off_t{64} << 20));
    std::vector<char> text(size);
    const int fd = OpenFile(file);
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::read(fd, text.data() + have, size - have);
        if (got <= 0) {
            FailErrno("read");
        }
        have += static_cast<std::size_t>(got);
    }
    ::close(fd);
    std::printf("line ends found in memory, lines counted, none judged (thread cpu ns a line, median of 7):\n");
    std::printf("  %-9s %16s %16s %16s %16s\n", "", "1 MiB, by bit", "1 MiB, listed", "64 MiB, by bit",
                "64 MiB, listed");
    std::uint64_t agreed = 0;
    for (const EndWay& way : EndWays()) {
        if (!way.available) {
            std::printf("  %-9s not on this processor\n", way.name);
            continue;
        }
        std::printf("  %-9s", way.name);
        for (const std::size_t part : {std::min(size, kMiB), size}) {
            const std::size_t repeat = std::max<std::size_t>(1, size / part);
            for (const bool flatten : {false, true}) {
                std::vector<double> ns;
                for (int r = 0; r < 7; ++r) {
                    Cutter cutter(way.masks, Judge::Nada, flatten);
                    const double t0 = ThreadSeconds();
                    for (std::size_t k = 0; k < repeat; ++k) {
                        cutter.Lines(text.data(), part);
                    }
                    const double t1 = ThreadSeconds();
                    const std::uint64_t lines = cutter.totals().lines;
                    if (part == size && agreed != 0 && lines != agreed) {
                        Fail(std::string("the ways of finding line ends disagree: ") + way.name);
                    }
                    agreed = part == size ? lines : agreed;
                    ns.push_back((t1 - t0) * 1e9 / static_cast<double>(std::max<std::uint64_t>(1, lines)));
                }
                std::printf(" %16.2f", Median(ns));
            }
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::string file;
    int rounds = 5;
    Judge judge = Judge::Validade;
    std::string judgeName = "validade";
    std::string tool; // the built cmc7, timed beside the ways when given
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--julgar" && i + 1 < argc) {
            judgeName = argv[++i];
            if (judgeName == "leitura") {
                judge = Judge::Leitura;
            } else if (judgeName == "validade") {
                judge = Judge::Validade;
            } else if (judgeName == "lote") {
                judge = Judge::Lote;
            } else if (judgeName == "nada") {
                judge = Judge::Nada;
            } else {
                Fail("--julgar takes leitura, validade, lote or nada");
            }
        } else if (a == "--ferramenta" && i + 1 < argc) {
            tool = argv[++i];
        } else if (file.empty()) {
            file = argv[i];
        } else {
            rounds = std::max(1, std::atoi(argv[i]));
        }
    }
    if (file.empty()) {
        Fail("usage: cmc7_input_bench FILE [ROUNDS] [--julgar validade|leitura|lote|nada] [--ferramenta CMC7]");
    }
    const int probe = OpenFile(file);
    struct stat st {};
    if (::fstat(probe, &st) != 0) {
        FailErrno(file);
    }
    ::close(probe);
    const off_t size = st.st_size;
    const EndMasks ends = BestEndMasks();
    const unsigned cores = std::max(1U, std::thread::hardware_concurrency());

    std::vector<Way> ways;
    ways.emplace_back("wc -l FILE", [&] { return Totals{WcLines(file, false), 0}; }, true);
    const auto onFile = [&](std::string name, std::function<Totals(int)> f) {
        ways.emplace_back(std::move(name), [&file, f] {
            const int fd = OpenFile(file);
            const Totals t = f(fd);
            ::close(fd);
            return t;
        });
    };
    onFile("mmap, 1 thread", [&](int fd) { return MapLines(fd, size, ends, judge, 1, false, false); });
    onFile("mmap, 2 threads (halves)", [&](int fd) { return MapLines(fd, size, ends, judge, 2, false, false); });
    onFile("mmap, let go by 4 MiB, 1 thread", [&](int fd) { return MapLines(fd, size, ends, judge, 1, false, true); });
    onFile("mmap, let go by 4 MiB, 2 threads", [&](int fd) { return MapLines(fd, size, ends, judge, 2, false, true); });
#ifdef MADV_POPULATE_READ
    onFile("mmap + populate 4 MiB, 1 thread", [&](int fd) { return MapLines(fd, size, ends, judge, 1, true, true); });
#endif
    onFile("read() 1 MiB, 1 thread", [&](int fd) { return ReadLines(fd, ends, judge, 0, 0, false); });
    onFile("read() 128 KiB, 1 thread", [&](int fd) { return ReadLines(fd, ends, judge, 0, 0, false, kMiB / 8); });
    onFile("read() in turns, 2 threads", [&](int fd) { return ReadInTurns(fd, ends, judge, 2); });
    onFile("pread() halves, 2 threads", [&](int fd) { return PreadHalves(fd, size, ends, judge, 2); });
    ways.emplace_back("cat | wc -l", [&] { return Totals{WcLines(file, true), 0}; });
    ways.emplace_back("pipe, read(), 1 thread", [&] { return PipeLines(file, ends, judge, 1, false); });
    ways.emplace_back("pipe 1 MiB, read(), 1 thread", [&] { return PipeLines(file, ends, judge, 1, true); });
    ways.emplace_back("pipe 1 MiB, read() in turns, 2 thr", [&] { return PipeLines(file, ends, judge, 2, true); });
    if (!tool.empty()) {
        ways.emplace_back("cmc7 valida --contagem", [&] {
            RunTool(tool, {"--contagem"}, file);
            return Totals{};
        });
        ways.emplace_back("cmc7 valida > /dev/null", [&] {
            RunTool(tool, {}, file);
            return Totals{};
        });
    }

    std::printf("file: %s (%.0f MiB); %u cores; lines judged with %s; load %s", file.c_str(),
                static_cast<double>(size) / (1 << 20), cores, judgeName.c_str(), [] {
                    static char load[64] = "?\n";
                    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
                        if (std::fgets(load, sizeof load, f) == nullptr) {
                            std::strcpy(load, "?\n");
                        }
                        std::fclose(f);
                    }
                    return load;
                }());

    // Into the page cache first: every way reads cached bytes.
    WcLines(file, true);
    TimeEndWays(file, size);

    for (int r = 0; r < rounds; ++r) {
        for (std::size_t k = 0; k < ways.size(); ++k) {
            Way& way = ways[(k + static_cast<std::size_t>(r)) % ways.size()];
            const double c0 = CpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            const Totals t = way.run();
            const auto t1 = std::chrono::steady_clock::now();
            way.cpu.push_back(CpuSeconds() - c0);
            way.wall.push_back(Seconds(t1 - t0));
            way.totals = t;
        }
    }

    const Way& wc = ways[0];
    const Totals expected = ways[1].totals;
    bool agree = true;
    const double lines = static_cast<double>(wc.totals.lines);
    std::printf("\n%d rounds; ratio = median of each round's time / that round's wc -l FILE\n", rounds);
    std::printf("cpu = processor time of the process and its children (cat, wc), all threads\n");
    std::printf("%-36s %9s %8s %13s %8s %9s %9s\n", "way", "median s", "ratio", "ratio range", "ns/line", "cpu ns/l",
                "cpu ratio");
    for (const Way& way : ways) {
        std::vector<double> ratio, cpuRatio;
        for (std::size_t r = 0; r < static_cast<std::size_t>(rounds); ++r) {
            ratio.push_back(way.wall[r] / wc.wall[r]);
            cpuRatio.push_back(way.cpu[r] / wc.cpu[r]);
        }
        const auto [lo, hi] = std::minmax_element(ratio.begin(), ratio.end());
        const bool child = way.reference || way.name == "cat | wc -l" || way.name.starts_with("cmc7 ");
        std::printf("%-36s %9.3f %8.2f %6.2f-%-6.2f %8.2f %9.2f %9.2f\n", way.name.c_str(), Median(way.wall),
                    Median(ratio), *lo, *hi, Median(way.wall) * 1e9 / lines, Median(way.cpu) * 1e9 / lines,
                    Median(cpuRatio));
        if (!child) {
            agree = agree && way.totals == expected;
        }
    }
    std::printf("lines %" PRIu64 ", valid %" PRIu64 "%s\n", expected.lines, expected.valid,
                expected.lines == wc.totals.lines ? "" : " (wc -l counts only LF bytes)");
    if (!agree) {
        for (const Way& way : ways) {
            std::fprintf(stderr, "  %s: %" PRIu64 " lines, %" PRIu64 " valid\n", way.name.c_str(), way.totals.lines,
                         way.totals.valid);
        }
        Fail("the ways of reading disagree");
    }
    return 0;
}

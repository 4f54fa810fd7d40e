// The heart of cmc7 valida: one input judged in batches of lines on worker
// threads, its rows written in input order.
#pragma once

#include "BandReport.h"
#include "OrderedWorkers.h"
#include "Output.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace cli {

// How a regular file is read: mapped and judged in place, or read() into
// reused buffers; chosen for each file by what each costs this machine
// (MapsCheaper), unless set.
enum class FileReading { Choose, Map, Read };

struct ValidaOptions {
    Format format = Format::Tsv;
    FileReading reading = FileReading::Choose;
    bool onlyInvalid = false;
    bool countOnly = false;
    bool withFile = false;

    // Memory stays bounded whatever the input: at most `inFlight` batches
    // at a time, each of at most batchBytes of a mapped file (plus the line
    // that crosses its end, unless that line is longer than longLine: then
    // only its head is kept) or of one read of readBlock bytes; a batch's
    // rows stop at rowsMax, the rest being written in further pieces when
    // the batch is collected.
    std::size_t inFlight = 4;
    std::size_t batchBytes = std::size_t{256} << 10;
    std::size_t longLine = std::size_t{1} << 20;
    std::size_t readBlock = std::size_t{128} << 10;  // from a pipe, a terminal, a device
    std::size_t fileBlock = std::size_t{256} << 10;  // from a regular file not mapped
    std::size_t rowsMax = std::size_t{2} << 20;
};

struct ValidaTotals {
    std::uint64_t lines = 0, valid = 0;
};

// Whether mapping a regular file costs this machine less processor time
// than reading it into a buffer: both are timed on a few megabytes of the
// `size` bytes from `from`, their line ends found.  Where a page fault is
// dear (a virtual machine that shadows the page tables), mapping can cost
// twice as much; where it is cheap, a little less than the copy.
bool MapsCheaper(int fd, std::size_t from, std::size_t size);

// Judges every line of an open input, adding to `totals`.  Rows of lines
// that come from a pipe or a terminal are written and flushed as soon as
// each line is complete.  Returns 0, or the errno of a read error (what
// was read is still judged).
int ValidateInput(int fd, const std::string& file, const ValidaOptions& options, OrderedWorkers& workers,
                  Output& out, ValidaTotals& totals);

} // namespace cli

// Stopping on SIGINT (Ctrl-C) or SIGTERM at a row boundary: the handlers
// only note the signal; the commands look at it between rows, write the
// rows already made, say how far they got and end with 128 + the signal's
// number, as a shell reports a process it ended.
#pragma once

#include <string>

namespace cli {

// Installs the handlers.  Reads and writes are not restarted after them, so
// a read that waits on a terminal or a pipe returns and lets the command
// look; a second signal of the same kind ends the tool at once.
void CatchStopSignals();

// The signal that asked the tool to stop, or 0.
int StopSignal() noexcept;

// "cmc7: interrompido (SIGINT)"; the exit status of a stop is 128 + signal.
std::string StopMessage(int signal);
inline int StopStatus(int signal) { return 128 + signal; }

// While one lives, the calling thread does not take the stop signals; the
// threads it starts meanwhile inherit that and never do, so the signal
// reaches the thread that is waiting on input.
class HoldStopSignals {
public:
    HoldStopSignals();
    ~HoldStopSignals();
    HoldStopSignals(const HoldStopSignals&) = delete;
    HoldStopSignals& operator=(const HoldStopSignals&) = delete;
};

} // namespace cli

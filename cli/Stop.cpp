#include "Stop.h"

#include <atomic>
#include <csignal>
#include <pthread.h>

namespace cli {
namespace {

std::atomic<int> gStop{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void NoteStop(int signal)
{
    gStop.store(signal);
    // A second Ctrl-C ends the tool even if it is stuck in a write.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
}

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

void CatchStopSignals()
{
    struct sigaction action {};
    action.sa_handler = NoteStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a waiting read returns EINTR
    for (const int signal : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        // A signal ignored by whoever started the tool (nohup, a
        // background job of a shell without job control) stays ignored.
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
}

int StopSignal() noexcept { return gStop.load(std::memory_order_relaxed); }

std::string StopMessage(int signal)
{
    return std::string("cmc7: interrompido (") + (signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : "sinal")
        + ")";
}

HoldStopSignals::HoldStopSignals()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

HoldStopSignals::~HoldStopSignals()
{
    const sigset_t set = StopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

} // namespace cli

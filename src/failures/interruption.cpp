// The flag is a lock-free atomic, the one kind of object that a signal handler may store to and
// another context may read without a race; the first signal's number is kept.
#include "failures/interruption.h"

#include <signal.h>

#include <atomic>

namespace tides {

namespace {

std::atomic<int> pending_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void note_signal(int signal) {
    int none = 0;
    pending_signal.compare_exchange_strong(none, signal);
}

}  // namespace

void install_interruption_handlers() {
    struct sigaction action = {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
    ignore_broken_pipes();
}

void ignore_broken_pipes() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

int interruption_signal() { return pending_signal.load(std::memory_order_relaxed); }

std::string interruption_line(int signal, std::string_view tool) {
    std::string name;
    switch (signal) {
        case SIGINT: name = "SIGINT"; break;
        case SIGTERM: name = "SIGTERM"; break;
        case SIGHUP: name = "SIGHUP"; break;
        default: name = std::to_string(signal);
    }
    return std::string(tool) + ": interrupted by signal " + name;
}

}  // namespace tides

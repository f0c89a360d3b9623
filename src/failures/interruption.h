// How a run is stopped from outside. SIGINT, SIGTERM and SIGHUP only set a flag (the handler
// does nothing else, so it is safe at any instant); the run looks at the flag where it writes or
// reads and, once it is set, stops there by throwing Interrupted, so no output takes another byte
// and the driver ends with 128 + the signal number. The handlers are installed without
// SA_RESTART: a read or write blocked on a pipe or a FIFO returns at the signal instead of
// waiting on. SIGPIPE is ignored, so a closed pipe on standard output is an output failure like
// any other instead of a silent death.
#pragma once

#include <string>
#include <string_view>

namespace tides {

struct Interrupted {
    int signal;
};

// Installs the three handlers (each falls back to the default action once it has fired, so a
// second signal ends a stuck run at once) and ignores SIGPIPE.
void install_interruption_handlers();

// Ignores SIGPIPE alone: what the tools do first, so that even --help into a closed pipe ends
// with a status of their own, not by the signal.
void ignore_broken_pipes();

// The signal that interrupted the run, or 0.
int interruption_signal();

// Throws Interrupted when a signal has come; a no-op otherwise. Cheap enough for every write.
inline void stop_if_interrupted() {
    if (const int signal = interruption_signal(); signal != 0) throw Interrupted{signal};
}

// "tides_coastdata: interrupted by signal SIGTERM", or the line of another tool.
std::string interruption_line(int signal, std::string_view tool = "tides_coastdata");

}  // namespace tides

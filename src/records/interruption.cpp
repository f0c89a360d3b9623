/*
 * Sets SIGPIPE to ignored for the whole process, so such writes return EPIPE.
 */
#include "records/interruption.h"

#include <signal.h>

namespace tides {

void install_interruption_handlers() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace tides

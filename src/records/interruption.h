// How the run's signals are set up. SIGPIPE is ignored, so a closed pipe on standard output is an
// output failure like any other instead of a silent death.
#pragma once

namespace tides {

void install_interruption_handlers();

}  // namespace tides

// Work in numbered units shared out over threads, with each unit's text written in unit order:
// a thread takes the lowest unit not yet taken and renders it into its own buffer, and the
// texts are written strictly in unit order, whichever thread finished them. The bytes are
// therefore those of a run on one thread, whatever the number of threads, and memory holds
// the texts of at most about three units per thread. Units whose results go to
// places of their own (no text) are shared out the same way without the turns. Relies on
// std::thread.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tides::predict_tool {

// The cores this process may run on (its affinity mask), at least 1.
int usable_cores();

// Renders units 0 .. count - 1 with render(unit, text) on up to `threads` threads and hands
// the texts to write() in unit order. The first exception of any render or write stops the
// work and is rethrown here.
void render_in_order(std::size_t count, int threads, const std::function<void(std::size_t, std::string&)>& render,
                     const std::function<void(const std::string&)>& write);

// Runs work(unit) for units 0 .. count - 1 on up to `threads` threads, in no set order. The
// first exception of any unit stops the work and is rethrown here.
void run_in_parallel(std::size_t count, int threads, const std::function<void(std::size_t)>& work);

}  // namespace tides::predict_tool

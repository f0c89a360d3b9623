// Work in numbered units shared out over threads, with each unit's text written in unit order:
// a thread takes the lowest unit not yet taken, renders it into its own buffer, and waits for
// its turn to write. The bytes are therefore those of a run on one thread, whatever the number
// of threads, and memory holds at most one unit's text per thread. Relies on std::thread.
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

}  // namespace tides::predict_tool

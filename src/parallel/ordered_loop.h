// Work in numbered units shared out over the pool's threads, with each unit's text written in
// unit order: a thread takes the lowest unit not yet taken and renders it into its own buffer,
// and the texts are written strictly in unit order, whichever thread finished them. The bytes
// are therefore those of a run on one thread, whatever the number of threads, and memory holds
// the texts of at most a window of 2 x threads + 1 units: a thread takes one of the window's
// places before it takes a unit, and the place comes back when that unit is written.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tides {

// Renders units 0 .. count - 1 with render(unit, text) on up to `threads` threads, the
// caller's among them, and hands the texts to write() in unit order, each once. The first
// exception of any render or write stops the work: no unit is rendered after it, only the
// units before it may still be written, and it is rethrown here once every thread has stopped.
void ordered_for(std::size_t count, int threads, const std::function<void(std::size_t, std::string&)>& render,
                 const std::function<void(const std::string&)>& write);

}  // namespace tides

// A count of the allocations of the test program, for tests that check that code they run does
// not allocate. Counting replaces the global operator new of the whole test program; it relies
// on the default operator new[] and the nothrow forms going through it, as they do.
#pragma once

namespace tides_test {

// Allocations through operator new since the program started.
long allocation_count();

}  // namespace tides_test

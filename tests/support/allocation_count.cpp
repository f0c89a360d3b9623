// The replacement operator new and its matching deletes. They live in a file of their own, so
// that the compiler sees no call site of them next to their malloc and free.
#include "support/allocation_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace tides_test {

long allocation_count() { return allocations.load(std::memory_order_relaxed); }

}  // namespace tides_test

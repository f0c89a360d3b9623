// An allocator whose resize leaves new values unset instead of zero, so that the pages of a large
// table are first touched by the threads that fill it, not zeroed by one thread beforehand. A
// table held with it must have every value stored before it is read.
#pragma once

#include <memory>
#include <new>
#include <utility>

namespace tides {

template <class T>
struct UnsetAllocator : std::allocator<T> {
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

}  // namespace tides

#include "tests/support/failing_new.h"

#include <cstdlib>
#include <new>

namespace brivatag {

namespace {

// 0: no limit on this thread.
thread_local std::size_t fail_from = 0;
thread_local int refused_count = 0;

void* allocate(std::size_t n) {
    if (fail_from != 0 && n >= fail_from) {
        ++refused_count;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

LargeAllocationsFail::LargeAllocationsFail(std::size_t from_bytes) : previous_(fail_from) {
    fail_from = from_bytes;
}

LargeAllocationsFail::~LargeAllocationsFail() {
    fail_from = previous_;
}

int LargeAllocationsFail::refused() {
    return refused_count;
}

}  // namespace brivatag

// The replaceable forms; the nothrow and aligned ones of the standard library call these or
// malloc-compatible code of their own.
void* operator new(std::size_t n) {
    return brivatag::allocate(n);
}
void* operator new[](std::size_t n) {
    return brivatag::allocate(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

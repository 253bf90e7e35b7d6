#pragma once
// Running out of memory on demand. Linking failing_new.cpp into a test replaces the global
// operator new (and delete, to match) with plain malloc and free; while a LargeAllocationsFail
// lives, every request of at least the given size from the thread that made it throws
// std::bad_alloc. Other threads (the toolkit's network thread) are never touched.

#include <cstddef>

namespace brivatag {

class LargeAllocationsFail {
  public:
    explicit LargeAllocationsFail(std::size_t from_bytes);
    ~LargeAllocationsFail();
    LargeAllocationsFail(const LargeAllocationsFail&) = delete;
    LargeAllocationsFail& operator=(const LargeAllocationsFail&) = delete;

    // How many requests were refused so far on this thread.
    static int refused();

  private:
    std::size_t previous_;
};

}  // namespace brivatag

// The current settings snapshot, swapped as a whole under a short lock.

#include "catalogue/snapshot.h"

#include <utility>

namespace brivatag {

Snapshot::Snapshot(ConfigPtr initial) : current_(std::move(initial)) {}

ConfigPtr Snapshot::current() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return current_;
}

void Snapshot::publish(ConfigPtr fresh) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_.swap(fresh);
    }
    // `fresh` now holds the old snapshot, released here outside the lock: freeing a large
    // catalogue must not hold up a reader.
}

}  // namespace brivatag

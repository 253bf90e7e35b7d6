#include "catalogue/snapshot.h"

#include <utility>

namespace brivatag {

Snapshot::Snapshot(ConfigPtr inicial) : atual_(std::move(inicial)) {}

ConfigPtr Snapshot::atual() const {
    std::lock_guard<std::mutex> trava(guarda_);
    return atual_;
}

void Snapshot::publicar(ConfigPtr novo) {
    {
        std::lock_guard<std::mutex> trava(guarda_);
        atual_.swap(novo);
    }
    // `novo` now holds the old snapshot, released here outside the lock: freeing a large
    // catalogue must not hold up a reader.
}

}  // namespace brivatag

#include "catalogue/snapshot.h"

#include <utility>

namespace brivatag {

Snapshot::Snapshot(ConfigPtr inicial) : atual_(std::move(inicial)) {}

ConfigPtr Snapshot::atual() const {
    return atual_.load(std::memory_order_acquire);
}

void Snapshot::publicar(ConfigPtr novo) {
    atual_.store(std::move(novo), std::memory_order_release);
}

}  // namespace brivatag

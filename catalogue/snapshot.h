#pragma once
// The current settings snapshot, replaced as a whole by the sync thread and read by the GUI
// thread. A reader keeps the snapshot it took alive for as long as it holds it.

#include <memory>
#include <mutex>

#include "catalogue/config.h"

namespace brivatag {

class Snapshot {
  public:
    explicit Snapshot(ConfigPtr initial = std::make_shared<const Config>());
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    ConfigPtr current() const;
    // Installs `fresh` in one step; a reader sees the old snapshot or the new one, never a mix.
    void publish(ConfigPtr fresh);

  private:
    // A lock held only to copy or swap the pointer. Not std::atomic<shared_ptr>: libstdc++ 12
    // releases its internal lock with a relaxed store after a load, which races with the next
    // store (ThreadSanitizer reports it).
    mutable std::mutex mutex_;
    ConfigPtr current_;
};

}  // namespace brivatag

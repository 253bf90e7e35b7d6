#pragma once
// The body of the sync thread: sleep, rebuild the snapshot, publish it, for ever.

#include <functional>

#include "catalogue/config.h"
#include "catalogue/snapshot.h"

namespace brivatag {

// For ever: `sleep_for()` (the program passes a SYNC_SEG sleep), then `load()`, whose snapshot
// is published in one step. When `load` throws, the previous snapshot stays. Only an
// exception from `sleep_for` leaves the loop; tests use that to stop it.
[[noreturn]] void sync_loop(Snapshot& snapshot, const std::function<Config()>& load,
                            const std::function<void()>& sleep_for);

}  // namespace brivatag

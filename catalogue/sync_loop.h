#pragma once
// The body of the sync thread: sleep, rebuild the snapshot, publish it, for ever.

#include <functional>

#include "catalogue/config.h"
#include "catalogue/snapshot.h"

namespace brivatag {

// For ever: `dormir()` (the program passes a SYNC_SEG sleep), then `carregar()`, whose snapshot
// is published in one step. When `carregar` throws, the previous snapshot stays. Only an
// exception from `dormir` leaves the loop; tests use that to stop it.
[[noreturn]] void sync_loop(Snapshot& snapshot, const std::function<Config()>& carregar,
                            const std::function<void()>& dormir);

}  // namespace brivatag

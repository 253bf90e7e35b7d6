// The sync thread's body: sleep, rebuild, publish, for ever.

#include "catalogue/sync_loop.h"

#include <memory>

namespace brivatag {

void sync_loop(Snapshot& snapshot, const std::function<Config()>& load,
               const std::function<void()>& sleep_for) {
    for (;;) {
        // The pause runs from the end of one attempt to the start of the next.
        sleep_for();
        try {
            snapshot.publish(std::make_shared<const Config>(load()));
        } catch (...) {
            // A failed sync leaves the snapshot in force.
        }
    }
}

}  // namespace brivatag

#include "catalogue/sync_loop.h"

#include <memory>

namespace brivatag {

void sync_loop(Snapshot& snapshot, const std::function<Config()>& carregar,
               const std::function<void()>& dormir) {
    for (;;) {
        // The pause runs from the end of one attempt to the start of the next.
        dormir();
        try {
            snapshot.publicar(std::make_shared<const Config>(carregar()));
        } catch (...) {
            // A failed sync leaves the snapshot in force.
        }
    }
}

}  // namespace brivatag

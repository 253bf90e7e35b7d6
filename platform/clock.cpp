// The monotonic clock of the scan detector and the injection guard.

#include <chrono>

#include "platform/platform.h"

namespace brivatag {

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace brivatag

// The monotonic clock of the scan detector and the injection guard, and sleeps on it.

#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace brivatag {

double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void sleep_seconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

}  // namespace brivatag

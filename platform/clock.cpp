#include <chrono>

#include "platform/platform.h"

namespace brivatag {

double relogio_monotonico() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace brivatag

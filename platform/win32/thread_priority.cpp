// The least priority: THREAD_PRIORITY_IDLE, which runs a thread only when no thread of a higher
// level is ready (within the process's priority class).

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"

namespace brivatag {

void lower_thread_priority() {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_IDLE);
}

}  // namespace brivatag

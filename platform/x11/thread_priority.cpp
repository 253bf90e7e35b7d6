// The least priority: SCHED_IDLE, which runs a thread only when no ordinary one wants the
// processor, whatever its nice value. A thread may always lower its own priority so.

#include <pthread.h>
#include <sched.h>

#include "platform/platform.h"

namespace brivatag {

void lower_thread_priority() {
    sched_param param{};
    param.sched_priority = 0;
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
}

}  // namespace brivatag

// Memory around the syncs. Left to itself, glibc raises its mmap threshold to the size of the
// largest block freed (up to 32 MB): after the first 20 MB download, the downloads, cache texts
// and entry tables of later syncs come from the heaps, where they fragment them, and what a sync
// frees stays in its thread's arena. Resident memory then climbs with each sync towards the
// peaks of several syncs at once. A fixed threshold keeps large blocks out of the heaps, and a
// trim after each sync hands back the heap pages it freed.

#include <malloc.h>

#include "platform/platform.h"

namespace brivatag {

void set_up_memory() {
    // 64 KB: far below a catalogue's buffers, far above the many small values of its entries.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
}

void release_free_memory() {
    malloc_trim(0);
}

}  // namespace brivatag

// Memory around the syncs. The Windows heap already takes large blocks from the system directly
// and gives them back when freed; the C runtime hands its unused heap blocks back on request.

#include <malloc.h>

#include "platform/platform.h"

namespace brivatag {

void set_up_memory() {}

void release_free_memory() {
    _heapmin();
}

}  // namespace brivatag

// On Windows the toolkit already makes a window that does not accept the focus WS_EX_NOACTIVATE,
// which keeps it from ever being activated; nothing more is needed.

#include "platform/platform.h"

namespace brivatag {

void refuse_focus(WindowHandle) {}

}  // namespace brivatag

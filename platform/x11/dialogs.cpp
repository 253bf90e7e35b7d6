// Refusing dialog boxes for a while: nothing to do, since the toolkit on X11 reports a failed
// start on the error output only, never in a dialog box.

#include "platform/platform.h"

namespace brivatag {

void refuse_dialogs() {}
void allow_dialogs() {}

}  // namespace brivatag

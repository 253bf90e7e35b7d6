#pragma once
// The entry shown for a scanned code that is not in the catalogue (diagnostic mode).

#include <string>

#include "catalogue/catalogue.h"

namespace brivatag {

// The code as the name and the code line, and "(nao esta na lista)" as the message.
Produto diagnostic_entry(const std::string& code);

}  // namespace brivatag

#pragma once
// The settings snapshot: what one configuration document becomes. Immutable once built;
// holders replace it as a whole.

#include <memory>

#include "catalogue/catalogue.h"

namespace brivatag {

struct Config {
    Catalogue produtos;
    bool diag = false;
    int auto_fecha = 6000;  // whole milliseconds, 1000 to 120000
    bool som = true;
};

using ConfigPtr = std::shared_ptr<const Config>;

}  // namespace brivatag

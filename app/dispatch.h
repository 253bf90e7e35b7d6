#pragma once
// The tick's work: end silent bursts, then look up every queued code and show it.

#include <functional>
#include <string>

#include "app/scan_detector.h"
#include "catalogue/config.h"
#include "catalogue/diagnostic_entry.h"
#include "platform/platform.h"

namespace brivatag {

struct Dispatch {
    std::function<ConfigPtr()> snapshot;                // read anew for each code
    std::function<WindowHandle()> foreground;           // the POS window, at this moment
    std::function<void(const Produto&, bool)> mostrar;  // shows a card
};

// One tick: flush, then drain in queue order. `trier_hwnd` is captured for each catalogued code.
void dispatch_codes(ScanDetector& detector, WindowHandle& trier_hwnd, const Dispatch& d);

}  // namespace brivatag

// The tick's work: end silent bursts, look up each queued code, show its card.

#include "app/dispatch.h"

namespace brivatag {

void dispatch_codes(ScanDetector& detector, WindowHandle& trier_hwnd, const Dispatch& d) {
    detector.flush_on_silence();
    std::string code;
    while (detector.next_code(code)) {
        const ConfigPtr cfg = d.snapshot();
        // A card that fails to show must not stop the tick: the remaining codes still go out
        // in this tick, and the tick keeps running for the life of the process.
        try {
            if (const Produto* p = cfg->produtos.lookup(code)) {
                trier_hwnd = d.foreground();
                d.mostrar(*p, false);
            } else if (cfg->diag) {
                d.mostrar(diagnostic_entry(code), true);
            }
        } catch (...) {
        }
    }
}

}  // namespace brivatag

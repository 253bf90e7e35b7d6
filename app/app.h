#pragma once
// The one object that owns the program's state: the settings snapshot, the scan state, the
// injection guard, the POS window and the panel.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/dispatch.h"
#include "app/scan_detector.h"
#include "app/startup_settings.h"
#include "catalogue/config.h"
#include "catalogue/snapshot.h"
#include "panel/panel.h"
#include "panel/timer_source.h"
#include "platform/platform.h"
#include "sale/add_to_sale.h"

namespace brivatag {

inline constexpr int TICK_MS = 60;

class App {
  public:
    // `timers` runs the tick, the demo's start and the panel's timers; nullptr: Qt's, on the GUI
    // thread. A test that plays time itself passes its own, on the clock of its platform.
    App(StartupSettings values, std::vector<std::string> args, TimerSource* timers = nullptr);
    // Starts the sync thread and the keyboard hook, runs the GUI loop until the panel window
    // is destroyed. False (with a reason) when the keyboard hook cannot be had.
    bool run(std::string* error);

    void mostrar(const Produto& prod, bool diag = false) { panel->mostrar(prod, diag); }
    void esconder() { panel->esconder(); }
    void _adicionar(const std::string& cod);
    void on_key(const KeyEvent& e) { detector->on_key(e); }
    void _tick();
    void _sync_loop();
    void _demo() { panel->_demo(); }

  private:
    StartupSettings settings_;
    std::unique_ptr<TimerSource> own_timers_;
    TimerSource* timers_;
    std::vector<std::string> args_;
    Snapshot snapshot;                       // produtos, diag, auto_fecha, som
    std::atomic<double> _inject_until{0.0};  // monotonic seconds
    InjectionSlot injection_;                // held while a companion code is being typed
    std::unique_ptr<ScanDetector> detector;  // fila, buf, last_t
    WindowHandle trier_hwnd = 0;
    std::unique_ptr<Panel> panel;  // root, geometry, fonts, frames, card, timers
    Dispatch dispatch_;            // what the tick calls, built once
};

}  // namespace brivatag

#pragma once
// The add-to-sale worker: brings the POS window forward and types the companion code and Enter
// into it, then lets the scan detector hear the keyboard again shortly after.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace brivatag {

// What the worker needs from the system; the defaults are the platform layer's, tests record.
struct InjectionOps {
    std::function<void(WindowHandle)> focus = _focar_janela;
    std::function<void(double)> sleep_for;  // seconds; the default sleeps the thread
    std::function<bool(std::string_view)> type = type_text;
    std::function<bool()> enter = press_enter;
    std::function<double()> now_seconds = monotonic_seconds;
};

InjectionOps system_injection();

// The guard the click sets: keys are ignored until the worker's own, shorter, deadline.
inline constexpr double GUARD_CLICK = 1.5;
inline constexpr double GUARD_END = 0.3;
inline constexpr double FOCUS_PAUSE = 0.15;

// The worker's body: focus (with a handle), pause, type, Enter; then guard = now + 0.3 s
// whatever happened.
void worker(WindowHandle hwnd, const std::string& cod, std::atomic<double>& inject_until,
            const InjectionOps& ops);

// Starts `worker` on a short-lived background thread that never holds the process open.
// `inject_until` must outlive the thread: the program's belongs to the App, never destroyed.
void start_worker(WindowHandle hwnd, std::string cod, std::atomic<double>& inject_until,
                  InjectionOps ops);

}  // namespace brivatag

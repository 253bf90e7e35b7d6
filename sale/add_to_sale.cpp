// The add-to-sale worker and the thread it runs on.

#include "sale/add_to_sale.h"

#include <chrono>
#include <thread>
#include <utility>

namespace brivatag {

InjectionOps system_injection() {
    InjectionOps ops;
    ops.sleep_for = [](double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); };
    return ops;
}

void worker(WindowHandle hwnd, const std::string& cod, std::atomic<double>& inject_until,
            const InjectionOps& ops) {
    try {
        if (hwnd != 0) {
            ops.focus(hwnd);
            ops.sleep_for(FOCUS_PAUSE);  // lets the window manager hand over the focus
        }
        // Enter only after the whole code went out: a half-typed code must not be booked.
        if (ops.type(cod)) ops.enter();
    } catch (...) {
    }
    inject_until.store(ops.now_seconds() + GUARD_END);
}

void start_worker(WindowHandle hwnd, std::string cod, std::atomic<double>& inject_until,
                  InjectionOps ops) {
    // Detached: the process may end mid-injection, which abandons it. A thread that cannot be
    // started drops this one action; the click's guard runs out by itself.
    try {
        std::thread([hwnd, cod = std::move(cod), &inject_until, ops = std::move(ops)] {
            worker(hwnd, cod, inject_until, ops);
        }).detach();
    } catch (...) {
    }
}

}  // namespace brivatag

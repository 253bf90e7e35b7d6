// The injection's body and the thread it runs on.

#include "sale/add_to_sale.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace brivatag {

bool InjectionSlot::try_claim() {
    bool free = false;
    return busy_.compare_exchange_strong(free, true);
}

namespace {

// Shift held while typing turns "789" into "&*(" and Ctrl turns it into control keys: the typing
// waits for the hands to leave the modifiers, a bounded time.
bool modifiers_let_go(const InjectionOps& ops) {
    const long polls = std::lround(MODIFIER_WAIT / MODIFIER_POLL);
    for (long i = 0; ops.modifier_held(); ++i) {
        if (i == polls) return false;
        ops.sleep_for(MODIFIER_POLL);
    }
    return true;
}

// What a focus request's thread shares with the worker, which may abandon it.
struct FocusRequest {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    bool hung = true;
};

// Asks whether the POS answers, then focuses it, on a thread of its own: on Windows either call
// may wait on a frozen POS. The worker waits for it at most POS_REACH; an abandoned request only
// focuses, whenever it ends, so nothing is typed late. False when the POS is not reached in time.
bool reach(WindowHandle window, const InjectionOps& ops) {
    auto request = std::make_shared<FocusRequest>();
    const double deadline = ops.now_seconds() + POS_REACH;
    std::thread([request, window, hung = ops.hung, focus = ops.focus] {
        bool is_hung = true;
        try {
            is_hung = hung(window, PROBE_WAIT);
            if (!is_hung) focus(window);
        } catch (...) {
        }
        std::lock_guard lock(request->mu);
        request->hung = is_hung;
        request->done = true;
        request->cv.notify_all();
    }).detach();
    std::unique_lock lock(request->mu);
    // The deadline first: a request that came back after it counts as lost.
    while (ops.now_seconds() < deadline) {
        if (request->done) return !request->hung;
        request->cv.wait_for(lock, std::chrono::duration<double>(REACH_POLL));
    }
    return false;
}

// Whether the window has the focus, or gets it at a second attempt; `why_not` says why not.
bool focus_holds(WindowHandle window, const InjectionOps& ops, Injection& why_not) {
    if (ops.has_focus(window)) return true;
    why_not = Injection::NotResponding;
    if (!reach(window, ops)) return false;
    ops.sleep_for(FOCUS_PAUSE);
    why_not = Injection::FocusElsewhere;
    return ops.has_focus(window);
}

Injection inject(WindowHandle window, const std::string& code, const InjectionOps& ops) {
    // Without a captured window there is nothing to check the focus against.
    if (window == 0) return Injection::NoWindow;
    // A POS that cannot be reached now would take the keys whenever it wakes, after whatever
    // the cashier did meanwhile.
    if (!reach(window, ops)) return Injection::NotResponding;
    ops.sleep_for(FOCUS_PAUSE);
    if (!modifiers_let_go(ops)) return Injection::ModifierHeld;
    Injection why_not = Injection::FocusElsewhere;
    if (!focus_holds(window, ops, why_not)) return why_not;
    // Enter only after the whole code went out, and only into the same window: a half-typed
    // code or one typed elsewhere must not be booked.
    if (!ops.type(code)) return Injection::TypingFailed;
    if (!ops.has_focus(window)) return Injection::FocusLostForEnter;
    return ops.enter() ? Injection::Typed : Injection::TypingFailed;
}

}  // namespace

Injection type_code_into_window(WindowHandle window, const std::string& code,
                                std::atomic<double>& inject_until, const InjectionOps& ops) {
    // Our own keys must never become a scan, however long the typing takes; the click's guard
    // alone ran out in the middle of a long code.
    inject_until.store(std::numeric_limits<double>::infinity());
    Injection outcome = Injection::Failed;
    try {
        outcome = inject(window, code, ops);
    } catch (...) {
    }
    double now = 0;
    try {
        now = ops.now_seconds();
    } catch (...) {
        now = monotonic_seconds();
    }
    // An add given up on a POS that does not answer typed nothing: no key of ours is on its way,
    // and the scan the cashier makes next, into whatever window, must be heard at once.
    inject_until.store(outcome == Injection::NotResponding ? now : now + GUARD_END);
    return outcome;
}

bool start_typing_code_into_window(WindowHandle window, std::string code,
                                   std::atomic<double>& inject_until, InjectionSlot& slot,
                                   InjectionOps ops) {
    if (!slot.try_claim()) return false;
    // Detached: the process may end mid-injection, which abandons it. A thread that cannot be
    // started drops this one action; the click's guard runs out by itself.
    try {
        std::thread([window, code = std::move(code), &inject_until, &slot, ops = std::move(ops)] {
            type_code_into_window(window, code, inject_until, ops);
            slot.release();
        }).detach();
    } catch (...) {
        slot.release();
        return false;
    }
    return true;
}

}  // namespace brivatag

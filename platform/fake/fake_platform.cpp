// The fake platform: platform.h answered by a recording in memory. The synthesiser's keys reach the
// installed hook as a real system's injected keys do, so that a test sees the injection guard work.

#include "platform/fake/fake_platform.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

namespace brivatag {

namespace {

struct Recording {
    std::mutex mu;
    KeyCallback hook;
    WindowHandle foreground = 0;
    WindowHandle focused = 0;
    std::set<WindowHandle> windows;
    std::set<WindowHandle> hung;
    int refusals = 0;
    bool modifier = false;
    double typing_time = 0.0;
    std::string typed;
    std::vector<std::string> fonts;
    int tones = 0;
};

Recording& recording() {
    static Recording r;
    return r;
}

// The hook's callback is called outside the lock, so that it may call back into the platform.
// A failure inside it is dropped, as the real hooks do.
bool deliver(const KeyEvent& event) {
    // A copy, so a callback that calls reset() does not destroy the function it is running in.
    KeyCallback hook;
    {
        std::lock_guard lock(recording().mu);
        hook = recording().hook;
    }
    if (!hook) return false;
    try {
        hook(event);
    } catch (...) {
    }
    // True means that a hook was installed, even if it threw.
    return true;
}

// A key that types `text`; a release types nothing, as on the real systems.
bool press_and_release(std::string_view text) {
    return deliver({KeyAction::Press, false, text}) && deliver({KeyAction::Release, false, {}});
}

bool press_and_release_enter() {
    return deliver({KeyAction::Press, true, {}}) && deliver({KeyAction::Release, true, {}});
}

}  // namespace

bool install_keyboard_hook(KeyCallback callback, std::string* error) {
    std::lock_guard lock(recording().mu);
    // An installed hook stays until reset() clears it; a second one is refused, not swapped in.
    if (recording().hook) {
        if (error) *error = "the keyboard hook is already installed";
        return false;
    }
    recording().hook = std::move(callback);
    return true;
}

WindowHandle foreground_window() {
    std::lock_guard lock(recording().mu);
    return recording().foreground;
}

void _focar_janela(WindowHandle window) {
    if (window == 0) return;
    std::lock_guard lock(recording().mu);
    Recording& r = recording();
    r.focused = window;
    // A refusal is used up whether or not the window is known. With refusals at 2, two requests
    // leave the foreground alone and the third moves it, provided the window is in the set.
    if (r.refusals > 0)
        --r.refusals;
    else if (r.windows.count(window))
        r.foreground = window;
}

bool window_has_focus(WindowHandle window) {
    std::lock_guard lock(recording().mu);
    const Recording& r = recording();
    return window != 0 && r.windows.count(window) && r.foreground == window;
}

bool window_hung(WindowHandle window, double) {
    std::lock_guard lock(recording().mu);
    return recording().hung.count(window) != 0;
}

bool modifier_held() {
    std::lock_guard lock(recording().mu);
    return recording().modifier;
}

void refuse_focus(WindowHandle) {}

ScreenState screen_state() {
    return ScreenState::On;
}

bool type_text(std::string_view text) {
    for (char c : text) {
        double takes = 0;
        {
            std::lock_guard lock(recording().mu);
            recording().typed += c;
            takes = recording().typing_time;
        }
        press_and_release(std::string_view(&c, 1));
        if (takes > 0) fake_clock::advance(takes);
    }
    return true;
}

bool press_enter() {
    {
        std::lock_guard lock(recording().mu);
        recording().typed += '\n';
    }
    press_and_release_enter();
    return true;
}

bool register_private_font(const std::string& path) {
    std::lock_guard lock(recording().mu);
    recording().fonts.push_back(path);
    return true;
}

bool has_tone() {
    return true;
}

void play_tone(int, int) {
    std::lock_guard lock(recording().mu);
    ++recording().tones;
}

double monotonic_seconds() {
    return fake_clock::now_seconds();
}

void sleep_seconds(double seconds) {
    fake_clock::sleep(seconds);
}

namespace fake_platform {

void set_foreground(WindowHandle window) {
    std::lock_guard lock(recording().mu);
    recording().foreground = window;
    if (window != 0) recording().windows.insert(window);
}

// The last requested focus stays recorded, but later requests for this window no longer bring it
// to the front.
void close_window(WindowHandle window) {
    std::lock_guard lock(recording().mu);
    recording().windows.erase(window);
    if (recording().foreground == window) recording().foreground = 0;
}

void hang(WindowHandle window, bool hung) {
    std::lock_guard lock(recording().mu);
    if (hung)
        recording().hung.insert(window);
    else
        recording().hung.erase(window);
}

void refuse_focus_requests(int count) {
    std::lock_guard lock(recording().mu);
    recording().refusals = count;
}

void hold_modifier(bool held) {
    std::lock_guard lock(recording().mu);
    recording().modifier = held;
}

void set_typing_time(double seconds_per_character) {
    std::lock_guard lock(recording().mu);
    recording().typing_time = seconds_per_character;
}

void reset() {
    std::lock_guard lock(recording().mu);
    Recording& r = recording();
    r.hook = nullptr;
    r.foreground = r.focused = 0;
    r.windows.clear();
    r.hung.clear();
    r.refusals = 0;
    r.modifier = false;
    r.typing_time = 0.0;
    r.typed.clear();
    r.fonts.clear();
    r.tones = 0;
    fake_clock::drop_plans();
}

// Stops at the first key that finds no hook. An empty code sends just Enter, and nothing is added
// to the typed text.
bool scan(std::string_view code) {
    for (char c : code)
        if (!press_and_release(std::string_view(&c, 1))) return false;
    return press_and_release_enter();
}

std::string typed() {
    std::lock_guard lock(recording().mu);
    return recording().typed;
}

WindowHandle focused() {
    std::lock_guard lock(recording().mu);
    return recording().focused;
}

std::vector<std::string> fonts() {
    std::lock_guard lock(recording().mu);
    return recording().fonts;
}

int tones() {
    std::lock_guard lock(recording().mu);
    return recording().tones;
}

}  // namespace fake_platform

// Memory, the locks and the environment are the test process's own business.
void use_parent_console() {}
bool graphical_session_missing() {
    return false;
}
bool wayland_session() {
    return false;
}

const char* drawing_platform_without_display() {
    return "offscreen";
}
void refuse_dialogs() {}
void allow_dialogs() {}
void set_up_memory() {}
void release_free_memory() {}
void lower_thread_priority() {}
InstanceLock probe_instance_lock(const std::string&) {
    return InstanceLock::Held;
}
InstanceLock probe_session_lock() {
    return InstanceLock::Held;
}
std::string environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace brivatag

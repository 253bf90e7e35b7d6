// The fake platform: platform.h answered by a recording in memory. The synthesiser's keys reach the
// installed hook as a real system's injected keys do, so that a test sees the injection guard work.

#include "platform/fake/fake_platform.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <utility>

namespace brivatag {

namespace {

struct Recording {
    std::mutex mu;
    KeyCallback hook;
    WindowHandle foreground = 0;
    WindowHandle focused = 0;
    std::string typed;
    std::vector<std::string> fonts;
    int tones = 0;
};

Recording& recording() {
    static Recording r;
    return r;
}

std::atomic<double> g_now{1000.0};

// The hook's callback is called outside the lock, so that it may call back into the platform.
// A failure inside it is dropped, as the real hooks do.
bool deliver(std::string_view kind, std::string_view name) {
    KeyCallback hook;
    {
        std::lock_guard lock(recording().mu);
        hook = recording().hook;
    }
    if (!hook) return false;
    try {
        hook(KeyEvent{kind, name});
    } catch (...) {
    }
    return true;
}

bool press_and_release(std::string_view name) {
    return deliver("down", name) && deliver("up", name);
}

}  // namespace

bool install_keyboard_hook(KeyCallback callback, std::string* error) {
    std::lock_guard lock(recording().mu);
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
    recording().focused = window;
}

void refuse_focus(WindowHandle) {}

bool type_text(std::string_view text) {
    for (char c : text) {
        {
            std::lock_guard lock(recording().mu);
            recording().typed += c;
        }
        press_and_release(std::string_view(&c, 1));
    }
    return true;
}

bool press_key(std::string_view name) {
    if (name != "enter" && name != "return") return false;
    {
        std::lock_guard lock(recording().mu);
        recording().typed += '\n';
    }
    press_and_release("enter");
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
    return g_now.load();
}

namespace fake_platform {

void set_foreground(WindowHandle window) {
    std::lock_guard lock(recording().mu);
    recording().foreground = window;
}

void advance_time(double seconds) {
    g_now.fetch_add(seconds);
}

bool scan(std::string_view code) {
    for (char c : code)
        if (!press_and_release(std::string_view(&c, 1))) return false;
    return press_and_release("enter");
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

// Memory, the lock and the environment are the test process's own business.
void set_up_memory() {}
void release_free_memory() {}
InstanceLock probe_instance_lock(const std::string&) {
    return InstanceLock::Held;
}
std::string environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

}  // namespace brivatag

#pragma once
// The thin layer over the operating system: keyboard hook, keystroke synthesiser, foreground
// window and focusing, private fonts and the tone. One implementation per system (x11/, win32/,
// none/), chosen by the build; nothing here knows about the product.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brivatag {

// A top-level window of another program (HWND on Windows, Window on X11); 0 means none.
using WindowHandle = std::uintptr_t;

// One key event as the hook delivers it. Both views are valid only during the callback.
// kind: "down" for a press, "up" for a release.
// name: "enter" for Enter and keypad Enter; the one character (UTF-8) that a letter or digit key
// produces under the current layout, Shift and Caps Lock; any other key gets a longer name.
// time: when the key was pressed, on the monotonic_seconds() clock, from the system's own stamp
// on the event; 0 when the system gave none (then the time of the call is the best there is).
struct KeyEvent {
    std::string_view kind;
    std::string_view name;
    double time = 0.0;
};

using KeyCallback = std::function<void(const KeyEvent&)>;

// Watches the whole keyboard on a thread of its own, never blocking or altering a key, and calls
// `callback` on that thread for each event. An exception thrown by `callback` is caught and
// dropped there, on every system: the key still reaches its window and the hook goes on. Returns
// false with a one-line reason in `error` when no hook can be had. Installed once for the life of
// the process.
bool install_keyboard_hook(KeyCallback callback, std::string* error);

// The window that has the foreground now, or 0.
WindowHandle foreground_window();

// Brings `window` forward and gives it the keyboard focus; does nothing for 0. Never fails to the
// caller.
void _focar_janela(WindowHandle window);

// Makes sure no window manager ever offers the keyboard focus to `window`, a window of this
// process (the panel): clicking it or pointing at it must leave the focus with the POS.
void refuse_focus(WindowHandle window);

// Types `text` (UTF-8) into the window that has the keyboard focus, key after key with no pause.
// False when the synthesiser failed (nothing more should be typed then).
bool type_text(std::string_view text);

// Presses and releases a named key ("enter").
bool press_key(std::string_view name);

// Registers a font file for this process only. False when it was refused.
bool register_private_font(const std::string& path);

// Whether a tone can be played at all here.
bool has_tone();

// Plays a tone, holding the caller for its duration. Call it off the GUI thread.
void play_tone(int hertz, int milliseconds);

// The outcome of taking the lock file that keeps one process per data folder.
enum class InstanceLock {
    Held,        // this process holds it from now until it ends
    Taken,       // another running process holds it
    Unavailable  // no lock can be had there (a read-only or missing folder, or anything but a
                 // regular file at the name: a FIFO, a folder, a device, a link): go on without
};

// Takes the lock file at `path` (UTF-8), making it when it is missing, and holds it for the
// life of the process. The system lets go of it when the process ends, however it ends, so a lock
// left by a killed process never blocks. Taking it twice in one process gives Taken.
// Never waits on what stands at the name, whatever it is.
InstanceLock lock_instance(const std::string& path);
// What `lock_instance` would give at `path` now, without making the file or keeping the lock:
// Held when it is free, or missing in a folder it can be made in; Taken while a process holds it.
InstanceLock probe_instance_lock(const std::string& path);

// The environment variable `name` as a path, in the form every path is held in: the bytes the
// system gives on Linux (any bytes, not only UTF-8), UTF-8 on Windows. Empty when unset.
std::string environment_path(const char* name);
// Memory: at start, keeps large blocks (a catalogue's download, its cache text) out of the
// allocator's heaps; after each sync, hands what the process has freed back to the system, where
// the allocator would keep it.
void set_up_memory();
void release_free_memory();

// Monotonic seconds: the clock of the scan detector and of the injection guard.
double monotonic_seconds();

}  // namespace brivatag

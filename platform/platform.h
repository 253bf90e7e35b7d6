#pragma once
// The thin layer over the operating system, by service: other programs' windows and focusing
// them, the keyboard hook and the modifiers, the keystroke synthesiser, the panel's own window,
// private fonts and the tone, the locks that keep one copy running, the process's environment,
// memory, console and dialogs, and the clock. One implementation per system (x11/, win32/,
// none/), chosen by the build, and fake/ for tests; nothing here knows about the product.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace brivatag {

// --- Windows of other programs: the one in front, and bringing the POS's forward ----------------

// A top-level window of another program (HWND on Windows, Window on X11); 0 means none.
using WindowHandle = std::uintptr_t;

// The window that has the foreground now, or 0.
WindowHandle foreground_window();

// Brings `window` forward and gives it the keyboard focus, restoring it when minimised: the focus
// ends inside it where its program had it (a focused field stays focused), and a window already in
// front is left alone. Does nothing for 0. Never fails to the caller. On Windows it may wait on a
// program that hangs: ask `window_hung` first, and bound the wait.
void _focar_janela(WindowHandle window);

// Whether `window` still exists and holds the keyboard focus now: on Windows it is the foreground
// window; on X11 the input focus lies in it or in a window inside it. False for 0, for a window
// that is gone and when the system cannot be asked. Any thread.
bool window_has_focus(WindowHandle window);

// Whether the program that owns `window` fails to answer within `seconds` (a program that has
// stopped pumping its messages), so that a call into its window would wait on it. Waits at most
// about `seconds`. False for 0, for a window that is gone, and where no call into another
// program's window waits on that program (X11). Any thread.
bool window_hung(WindowHandle window, double seconds);

// --- The keyboard: watching every key, and the modifiers held -----------------------------------

// A key going down (each auto-repeat too) or coming up.
enum class KeyAction : std::uint8_t { Press, Release };

// One key event as the hook delivers it; `text` is valid only during the callback.
struct KeyEvent {
    KeyAction action = KeyAction::Press;
    // Enter or keypad Enter, on its press and on its release.
    bool enter = false;
    // What this event types into the focused window (UTF-8) under the layout and every modifier
    // held (Shift, Caps Lock, Ctrl, Alt, AltGr): usually one character, of any kind. Empty for a
    // key that types nothing (a modifier, a dead key, a function key, Enter, Tab, Backspace and
    // the other control keys, a key under Ctrl) and for a release, with one exception: on Windows
    // the release of Alt that ends an Alt+keypad sequence types the character it composed.
    std::string_view text;
    // When it happened, on the monotonic_seconds() clock, from the system's own stamp on the
    // event; 0 when the system gave none (then the time of the call is the best there is).
    double time = 0.0;
};

using KeyCallback = std::function<void(const KeyEvent&)>;

// Watches the whole keyboard on a thread of its own, never blocking or altering a key, and calls
// `callback` on that thread for each event. An exception thrown by `callback` is caught and
// dropped there, on every system: the key still reaches its window and the hook goes on. Returns
// false with a one-line reason in `error` when no hook can be had. Installed once for the life of
// the process.
bool install_keyboard_hook(KeyCallback callback, std::string* error);

// Whether a modifier key (Shift, Ctrl, Alt, AltGr, the Windows or Super key) is held down now,
// on any keyboard. Caps Lock and Num Lock are not held keys. False when the system cannot be
// asked. Any thread.
bool modifier_held();

// --- Typing into the window that has the keyboard focus -----------------------------------------

// Types `text` (UTF-8) into the window that has the keyboard focus, key after key with no pause.
// What arrives is `text` whatever the state of Caps Lock and Num Lock. False when the synthesiser
// failed (nothing more should be typed then).
bool type_text(std::string_view text);

// Presses and releases Enter in the window that has the keyboard focus; false when the
// synthesiser failed.
bool press_enter();

// --- This process's own window (the panel) ------------------------------------------------------

// Makes sure no window manager ever offers the keyboard focus to `window`, a window of this
// process (the panel): clicking it or pointing at it must leave the focus with the POS.
void refuse_focus(WindowHandle window);

// --- The screens -------------------------------------------------------------------------------

// Whether a screen is on now, one a window can be seen on.
enum class ScreenState : std::uint8_t {
    On,
    Off,     // no screen is on: every output off, unplugged, or switched away (a KVM switch)
    Unknown  // the system cannot be asked (no display named, no answer): nothing says it is off
};
// Asks the system afresh at each call (monitors come and go while the program runs). Any thread.
ScreenState screen_state();

// --- Private fonts and the tone -----------------------------------------------------------------

// Registers a font file for this process only. False when it was refused.
bool register_private_font(const std::string& path);

// Whether a tone can be played at all here.
bool has_tone();

// Plays a tone, holding the caller for its duration. Call it off the GUI thread.
void play_tone(int hertz, int milliseconds);

// --- One copy: per data folder and per user session ---------------------------------------------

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

// One process per user session as well, whatever its data folder: two copies (two installs, two
// folders) would hear the same keyboard and both show every card. The session is the logon
// session on Windows and this user's X display (DISPLAY, its screen number aside) on Linux.
// Held for the life of the process once taken, and let go by the system however the process
// ends; Taken while another process of the session holds it, or this one already does;
// Unavailable where no session can be named (no DISPLAY) or the system refuses: go on without.
// Never waits. Main thread, at start.
InstanceLock lock_session();
// What `lock_session` would give now, without taking it or keeping anything.
InstanceLock probe_session_lock();

// Whether another process holds the lock file at `path` now: `probe_instance_lock` gives Taken.
bool instance_lock_taken(const std::string& path);

// --- The process: its environment, memory, console, session and dialogs -------------------------

// The environment variable `name` as a path, in the form every path is held in: the bytes the
// system gives on Linux (any bytes, not only UTF-8), UTF-8 on Windows. Empty when unset.
std::string environment_path(const char* name);

// Memory: at start, keeps large blocks (a catalogue's download, its cache text) out of the
// allocator's heaps; after each sync, hands what the process has freed back to the system, where
// the allocator would keep it.
void set_up_memory();
void release_free_memory();

// Threads: gives the calling thread the least priority the system has, so that it runs only on a
// processor that nothing else wants (work done ahead, never waited for). Nothing on failure. Any
// thread, for itself.
void lower_thread_priority();

// For a program without a console of its own (on Windows): sends its standard output and error
// to the console of the command line it was started from, each one that is not already
// redirected to a file or a pipe, with that console taking the text as UTF-8 until the process
// ends. Does nothing where there is no such console, and on systems where the output always
// reaches the terminal. Call it once, from the main thread, before anything is written.
void use_parent_console();

// Whether the process was started outside any graphical session (X11: no DISPLAY), so that the
// toolkit cannot open a window: a person must start it from the session. False where a session
// always exists for a program that runs (Windows).
bool graphical_session_missing();

// Whether the session is a Wayland one (WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE says
// "wayland"). Wayland lets no program watch the whole keyboard: without an X11 display there is
// no keyboard to watch at all, and through XWayland's display only the keys typed into X11
// programs are seen. False where there is no Wayland (Windows).
bool wayland_session();

// The toolkit's platform plugin for drawing windows that are never shown, for the reports that
// need no display (`--check`, `--cards`): "offscreen" where a display may be missing (X11); null
// where the system's own serves (Windows: a program always has a desktop, and the brand fonts
// are registered privately with it, not with the offscreen plugin).
const char* drawing_platform_without_display();

// Keeps the calling thread from opening any dialog box from now until `allow_dialogs()`: one that
// is asked for (a message box among them) is never made, and the call that asked fails at once.
// Other windows are made as ever, and other threads are not touched. On Windows the toolkit that
// cannot start (no platform plugin) says so in a message box of its own before its fatal error,
// and that box would hold a program started at logon until someone clicked it: around the
// toolkit's start, the program refuses it and ends with its one line instead. Does nothing where
// the toolkit shows no such box. Call both from the same thread.
void refuse_dialogs();
// Lets the calling thread open dialog boxes again.
void allow_dialogs();

// --- The clock ----------------------------------------------------------------------------------

// Monotonic seconds: the clock of the scan detector and of the injection guard.
double monotonic_seconds();
// Sleeps the calling thread for `seconds` of that clock: the pauses of the add-to-sale worker and
// the wait between two syncs.
void sleep_seconds(double seconds);

}  // namespace brivatag

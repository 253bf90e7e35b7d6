// For builds without a display system: no hook, no windows, no synthesiser, no tone, no lock.

#include <cstdlib>

#include "platform/platform.h"

namespace brivatag {

bool install_keyboard_hook(KeyCallback, std::string* error) {
    if (error) *error = "this build has no keyboard hook for this system";
    return false;
}
WindowHandle foreground_window() {
    return 0;
}
void _focar_janela(WindowHandle) {}
bool window_has_focus(WindowHandle) {
    return false;
}
bool window_hung(WindowHandle, double) {
    return false;
}
void refuse_focus(WindowHandle) {}
ScreenState screen_state() {
    return ScreenState::Unknown;
}
bool type_text(std::string_view) {
    return false;
}
bool press_enter() {
    return false;
}
bool modifier_held() {
    return false;
}
bool register_private_font(const std::string&) {
    return false;
}
bool has_tone() {
    return false;
}
void play_tone(int, int) {}
InstanceLock lock_instance(const std::string&) {
    return InstanceLock::Unavailable;
}
bool instance_lock_taken(const std::string&) {
    return false;
}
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
InstanceLock probe_instance_lock(const std::string&) {
    return InstanceLock::Unavailable;
}
InstanceLock lock_session() {
    return InstanceLock::Unavailable;
}
InstanceLock probe_session_lock() {
    return InstanceLock::Unavailable;
}
std::string environment_path(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
void set_up_memory() {}
void release_free_memory() {}
void lower_thread_priority() {}

}  // namespace brivatag

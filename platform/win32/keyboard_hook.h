#pragma once
// The hook's watchdog: Windows silently removes a hook that overran its time-out.

#include <cstdint>

namespace brivatag::win32 {

// Windows silently removes a low-level hook whose callback once overran its time-out; the only
// sign is input that the hook no longer sees. Ticks are GetTickCount milliseconds (they wrap, so
// only differences are compared).
inline constexpr std::uint32_t DEAF_MS = 1000;  // input this long after the hook's last event
inline constexpr std::uint32_t REINSTALL_MIN_MS = 5000;  // at most one reinstall this often

// Whether to reinstall the hook now. `last_input`: GetLastInputInfo (it counts the mouse too,
// so a healthy hook is sometimes reinstalled, which is harmless); `last_event`: the hook's last
// event; `last_install`: when the hook was last (re)installed.
bool hook_is_deaf(std::uint32_t last_input, std::uint32_t last_event, std::uint32_t last_install,
                  std::uint32_t now);

// Asks the hook's thread to reinstall its hook now, as the watchdog would. False when no hook
// has been installed.
bool request_reinstall();

// How many times the hook has been (re)installed so far.
int hook_installations();

}  // namespace brivatag::win32

// One process per logon session: a named mutex in the session's own namespace (Local\). Its
// being there is the lock, nobody waits on it; the system destroys it with its last handle, so a
// process that ends in any way leaves nothing behind. The name holds no user: every user's
// program in one session hears the same keyboard, and another user's mutex, which this user may
// not open, counts as taken too.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"

namespace brivatag {

namespace {

constexpr const wchar_t* SESSION_MUTEX = L"Local\\Brivatag one per session";

}  // namespace

InstanceLock lock_session() {
    const HANDLE h = CreateMutexW(nullptr, FALSE, SESSION_MUTEX);
    if (!h)
        return GetLastError() == ERROR_ACCESS_DENIED ? InstanceLock::Taken
                                                     : InstanceLock::Unavailable;
    if (GetLastError() != ERROR_ALREADY_EXISTS) return InstanceLock::Held;  // kept for good
    CloseHandle(h);
    return InstanceLock::Taken;
}

InstanceLock probe_session_lock() {
    const HANDLE h = OpenMutexW(SYNCHRONIZE, FALSE, SESSION_MUTEX);
    if (h) {
        CloseHandle(h);
        return InstanceLock::Taken;
    }
    switch (GetLastError()) {
        case ERROR_FILE_NOT_FOUND:
            return InstanceLock::Held;
        case ERROR_ACCESS_DENIED:
            return InstanceLock::Taken;
        default:
            return InstanceLock::Unavailable;
    }
}

}  // namespace brivatag

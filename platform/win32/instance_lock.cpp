// One process per data folder: a byte of a file there locked with LockFileEx. The system lets go
// of the lock when the process ends, however it ends, so a killed process leaves no lock behind.
// A file rather than a named mutex: it names the folder itself, however its path is spelt. The
// lock is a byte range rather than a share mode: a backup or a virus scanner that holds the file
// open, with whatever sharing, must not look like a running copy.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace brivatag {

namespace {

// A byte far beyond the end of the (empty) file: no reader ever reads it, so the lock never gets
// in a reader's way.
constexpr DWORD LOCKED_OFFSET_HIGH = 0x40000000;

// Read access is all a lock needs, and the widest sharing lets the file be opened beside any
// reader or writer.
HANDLE open_lock_file(const std::string& lock_path, DWORD disposition) {
    std::wstring path;
    if (!win32::to_utf16(lock_path, path) || path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// True when the byte was locked for this handle; `taken` tells another holder from a failure.
bool lock_byte(HANDLE h, bool& taken) {
    OVERLAPPED at{};
    at.OffsetHigh = LOCKED_OFFSET_HIGH;
    if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at))
        return true;
    const DWORD error = GetLastError();
    taken = error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING;
    return false;
}

}  // namespace

InstanceLock lock_instance(const std::string& lock_path) {
    const HANDLE h = open_lock_file(lock_path, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) return InstanceLock::Unavailable;
    bool taken = false;
    // Never closed when locked: the handle holds the lock, for the life of the process.
    if (lock_byte(h, taken)) return InstanceLock::Held;
    CloseHandle(h);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

bool instance_lock_taken(const std::string& lock_path) {
    const HANDLE h = open_lock_file(lock_path, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool taken = false;
    lock_byte(h, taken);
    CloseHandle(h);  // lets go of the lock when it was ours
    return taken;
}

}  // namespace brivatag

// One process per data folder: a byte of a file there locked with LockFileEx. The system lets go
// of the lock when the process ends, however it ends, so a killed process leaves no lock behind.
// A file rather than a named mutex: it names the folder itself, however its path is spelt. The
// lock is a byte range rather than a share mode: a backup or a virus scanner that holds the file
// open beside other readers must not look like a running copy. One that lets nobody else open it
// at all leaves no copy a lock, so it counts as taken: else every copy would run without one.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {

namespace {

// A byte far beyond the end of the (empty) file: no reader ever reads it, so the lock never gets
// in a reader's way.
constexpr DWORD LOCKED_OFFSET_HIGH = 0x40000000;

// CreateFileW never waits on a pipe or a device, but it does open them: only a plain file on a
// disk is a lock (no folder, no link, no device).
bool plain_file(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

bool folder_of_exists(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Read access is all a lock needs, and the widest sharing lets the file be opened beside any
// reader or writer.
HANDLE open_lock_file(const std::string& lock_path, DWORD disposition) {
    std::wstring path;
    if (!win32::to_utf16(lock_path, path) || path.empty()) return INVALID_HANDLE_VALUE;
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE || plain_file(h)) return h;
    CloseHandle(h);
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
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
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION ? InstanceLock::Taken
                                                         : InstanceLock::Unavailable;
    bool taken = false;
    // Never closed when locked: the handle holds the lock, for the life of the process.
    if (lock_byte(h, taken)) return InstanceLock::Held;
    CloseHandle(h);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

bool instance_lock_taken(const std::string& lock_path) {
    return probe_instance_lock(lock_path) == InstanceLock::Taken;
}

InstanceLock probe_instance_lock(const std::string& lock_path) {
    const HANDLE h = open_lock_file(lock_path, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_SHARING_VIOLATION) return InstanceLock::Taken;
        std::wstring path;
        const bool missing = GetLastError() == ERROR_FILE_NOT_FOUND;
        return missing && win32::to_utf16(lock_path, path) && folder_of_exists(path)
                   ? InstanceLock::Held
                   : InstanceLock::Unavailable;
    }
    bool taken = false;
    const bool free = lock_byte(h, taken);
    CloseHandle(h);  // lets go of the lock when it was ours
    return free ? InstanceLock::Held : taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

}  // namespace brivatag

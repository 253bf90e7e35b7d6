// One process per data folder: a byte of a file there locked with LockFileEx. The system lets go
// of the lock when the process ends, however it ends, so a killed process leaves no lock behind.
// A file rather than a named mutex: it names the folder itself, however its path is spelt. The
// lock is a byte range rather than a share mode: a backup or a virus scanner that holds the file
// open beside other readers must not look like a running copy. One that lets nobody else open it
// at all leaves no copy a lock, so it counts as taken: else every copy would run without one.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <string>

#include "disk/path.h"
#include "disk/regular_file.h"
#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {

namespace {

// A byte far beyond the end of the (empty) file: no reader ever reads it, so the lock never gets
// in a reader's way.
constexpr DWORD LOCKED_OFFSET_HIGH = 0x40000000;

bool folder_of_exists(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The lock file's handle, opened by disk/'s open (read access is all a lock needs; it shares
// reading and writing with any reader or writer, and keeps only a plain file on a disk: no
// folder, no link, no device); INVALID_HANDLE_VALUE when there is none, with why in `failure`.
HANDLE open_lock_file(const std::string& lock_path, RegularFile::Purpose purpose,
                      RegularFile::Failure& failure) {
    RegularFile f(path_from_utf8(lock_path), purpose);
    failure = f.failure();
    return f.ok() ? reinterpret_cast<HANDLE>(f.release_handle()) : INVALID_HANDLE_VALUE;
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

// The holder's process id at the start of the file, for whoever finds the folder taken
// (`--check` names it); far below the locked byte. The lock's handle only reads: the same file is
// opened again for writing, through that handle (never by its name, which could meanwhile name
// something else). The lock is the byte alone: a file that may not be written (a read-only
// folder) locks all the same.
void write_process_id(HANDLE lock) {
    const HANDLE h = ReOpenFile(lock, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    if (h == INVALID_HANDLE_VALUE) return;
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    DWORD written = 0;
    if (WriteFile(h, pid.data(), static_cast<DWORD>(pid.size()), &written, nullptr))
        SetEndOfFile(h);
    CloseHandle(h);
}

}  // namespace

InstanceLock lock_instance(const std::string& lock_path) {
    RegularFile::Failure failure;
    const HANDLE h = open_lock_file(lock_path, RegularFile::Purpose::LockMaking, failure);
    if (h == INVALID_HANDLE_VALUE)
        return failure == RegularFile::Failure::InUse ? InstanceLock::Taken
                                                      : InstanceLock::Unavailable;
    bool taken = false;
    // Never closed when locked: the handle holds the lock, for the life of the process.
    if (lock_byte(h, taken)) {
        write_process_id(h);
        return InstanceLock::Held;
    }
    CloseHandle(h);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

bool instance_lock_taken(const std::string& lock_path) {
    return probe_instance_lock(lock_path) == InstanceLock::Taken;
}

InstanceLock probe_instance_lock(const std::string& lock_path) {
    RegularFile::Failure failure;
    const HANDLE h = open_lock_file(lock_path, RegularFile::Purpose::LockProbing, failure);
    if (h == INVALID_HANDLE_VALUE) {
        if (failure == RegularFile::Failure::InUse) return InstanceLock::Taken;
        std::wstring path;
        const bool missing = failure == RegularFile::Failure::Missing;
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

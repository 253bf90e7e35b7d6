// One process per data folder: a file there held open without write sharing. The system closes
// the handle when the process ends, however it ends, so a killed process leaves no lock behind.
// A file rather than a named mutex: it names the folder itself, however its path is spelt.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace brivatag {

namespace {

// CreateFileW never waits on a pipe or a device, but it does open them: only a plain file on a
// disk is a lock (no folder, no link, no device).
bool plain_file(HANDLE h) {
    BY_HANDLE_FILE_INFORMATION info{};
    return GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
}

HANDLE open_lock(const std::wstring& path, DWORD disposition) {
    // Readers (a backup, a virus scanner) may look at it; a second writer may not open it.
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE || plain_file(h)) return h;
    CloseHandle(h);
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_HANDLE_VALUE;
}

bool folder_of_exists(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    const std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

InstanceLock lock_instance(const std::string& lock_path) {
    std::wstring path;
    if (!win32::to_utf16(lock_path, path) || path.empty()) return InstanceLock::Unavailable;
    // Never closed: the handle is the lock, for the life of the process.
    if (open_lock(path, OPEN_ALWAYS) != INVALID_HANDLE_VALUE) return InstanceLock::Held;
    return GetLastError() == ERROR_SHARING_VIOLATION ? InstanceLock::Taken
                                                     : InstanceLock::Unavailable;
}

InstanceLock probe_instance_lock(const std::string& lock_path) {
    std::wstring path;
    if (!win32::to_utf16(lock_path, path) || path.empty()) return InstanceLock::Unavailable;
    const HANDLE h = open_lock(path, OPEN_EXISTING);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return InstanceLock::Held;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION) return InstanceLock::Taken;
    return error == ERROR_FILE_NOT_FOUND && folder_of_exists(path) ? InstanceLock::Held
                                                                   : InstanceLock::Unavailable;
}

}  // namespace brivatag

// One process per data folder: a file there held open without write sharing. The system closes
// the handle when the process ends, however it ends, so a killed process leaves no lock behind.
// A file rather than a named mutex: it names the folder itself, however its path is spelt.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace brivatag {

InstanceLock lock_instance(const std::string& lock_path) {
    std::wstring path;
    if (!win32::to_utf16(lock_path, path) || path.empty()) return InstanceLock::Unavailable;
    // Readers (a backup, a virus scanner) may look at it; a second writer may not open it.
    // Never closed: the handle is the lock, for the life of the process.
    const HANDLE h =
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) return InstanceLock::Held;
    return GetLastError() == ERROR_SHARING_VIOLATION ? InstanceLock::Taken
                                                     : InstanceLock::Unavailable;
}

}  // namespace brivatag

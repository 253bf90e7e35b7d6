// The atomic file write on Windows: a temporary file, flushed, moved over the target; and the
// probe that asks the system whether it could succeed now.

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <string>

#include "disk/atomic_write.h"
#include "disk/path.h"

namespace brivatag {

namespace {

// The UTF-16 form that the system's wide calls take; empty when `utf8` is not a valid path.
std::wstring wide_path(const std::string& utf8) {
    try {
        return path_from_utf8(utf8).wstring();
    } catch (...) {  // not valid UTF-8
        return {};
    }
}

bool fail(std::string* error, const char* step) {
    if (error) *error = std::string(step) + ": error " + std::to_string(GetLastError());
    return false;
}

bool write_all(HANDLE h, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const DWORD piece = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
        DWORD written_bytes = 0;
        if (!WriteFile(h, p, piece, &written_bytes, nullptr) || written_bytes == 0) return false;
        p += written_bytes;
        left -= written_bytes;
    }
    return true;
}

// What stands at `name` in the way of its removal (the write's DeleteFileW of the temporary name)
// or its replacement (MoveFileExW over the target). Neither works on a read-only file or on a
// folder, and the replace fails while any other handle is open on the target, even one that
// lets it be deleted: so the file is opened for DELETE, sharing nothing.
WriteObstacle removal_obstacle(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return WriteObstacle::None;  // nothing there
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return WriteObstacle::IsFolder;
    if (attributes & FILE_ATTRIBUTE_READONLY) return WriteObstacle::ReadOnly;
    const HANDLE h = CreateFileW(name.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return WriteObstacle::None;
    }
    switch (GetLastError()) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return WriteObstacle::InUse;
        case ERROR_FILE_NOT_FOUND:  // gone since the attributes were read
            return WriteObstacle::None;
        default:
            return WriteObstacle::Denied;
    }
}

std::wstring folder_of(const std::wstring& path) {
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
}

}  // namespace

bool _gravar_atomico(const std::string& caminho, const std::string& texto, std::string* error) {
    const std::wstring target = wide_path(caminho);
    if (target.empty()) {
        if (error) *error = "invalid path";
        return false;
    }
    const std::wstring temp = target + L".tmp";
    // Whatever stands at the temporary name (a file left by a write that was cut short, or a
    // link planted there; deleting a link never touches what it names) goes, and the file is
    // made new: a link there is never followed, so the document can only land in this folder.
    // A folder at that name stays and fails the write; so does anything that cannot be removed,
    // at the exclusive creation.
    DeleteFileW(temp.c_str());
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(error, "CreateFileW");
    // The data must be on disk before the rename, or a power cut could leave an empty target.
    if (!write_all(h, texto)) {
        fail(error, "WriteFile");
        CloseHandle(h);
        return false;
    }
    if (!FlushFileBuffers(h)) {
        fail(error, "FlushFileBuffers");
        CloseHandle(h);
        return false;
    }
    if (!CloseHandle(h)) return fail(error, "CloseHandle");
    if (!MoveFileExW(temp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return fail(error, "MoveFileExW");
    return true;
}

WriteProbe probe_atomic_write(const std::string& caminho, std::uint64_t bytes) {
    using O = WriteObstacle;
    const std::wstring target = wide_path(caminho);
    if (target.empty()) return {O::FolderMissing};
    const std::wstring folder = folder_of(target);
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return {O::FolderMissing};
    ULARGE_INTEGER free_to_us{};
    const bool known = GetDiskFreeSpaceExW(folder.c_str(), &free_to_us, nullptr, nullptr) != 0;
    const std::uint64_t available = known ? free_to_us.QuadPart : 0;
    // The write's own creation, on a name of the probe's own (the temporary name may be in use by
    // a running copy's write this very moment); the system removes it when it is closed, also
    // when this process is ended first. The folder's access list and a read-only share answer
    // here, where the read-only attribute of the folder means nothing.
    const std::wstring probe = target + L".probe.tmp";
    const HANDLE h = CreateFileW(
        probe.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        switch (GetLastError()) {
            case ERROR_WRITE_PROTECT:
                return {O::FolderReadOnly};
            case ERROR_DISK_FULL:
            case ERROR_HANDLE_DISK_FULL:
                return {O::DiskFull, false, available};
            case ERROR_PATH_NOT_FOUND:
                return {O::FolderMissing};
            case ERROR_FILE_EXISTS:  // a probe of another check: the folder is writable
            case ERROR_ALREADY_EXISTS:
                break;
            default:
                return {O::FolderDenied};
        }
    } else {
        CloseHandle(h);
    }
    for (const bool temporary : {false, true}) {
        const O at = removal_obstacle(temporary ? target + L".tmp" : target);
        if (at != O::None) return {at, temporary};
    }
    if (known) {
        // The file in whole clusters (4 KB on NTFS), and one more for the folder's entry.
        constexpr std::uint64_t CLUSTER = 4096;
        if (available < (bytes + CLUSTER - 1) / CLUSTER * CLUSTER + CLUSTER)
            return {O::DiskFull, false, available};
    }
    return {};
}

}  // namespace brivatag

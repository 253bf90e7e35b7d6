// The atomic file write on Windows: a temporary file, flushed, moved over the target.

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

}  // namespace brivatag

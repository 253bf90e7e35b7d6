// The open on Windows: CreateFileW never waits on a pipe or a device, but opens them, so the
// handle is asked its type and only a file on a disk is kept.

#include <fcntl.h>
#include <io.h>
#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <algorithm>

#include "disk/regular_file.h"

namespace brivatag {

namespace {

HANDLE as_handle(std::intptr_t h) {
    return reinterpret_cast<HANDLE>(h);
}

bool is_folder(const std::filesystem::path& p) {
    const DWORD attributes = GetFileAttributesW(p.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& p, Purpose purpose) {
    // A lock file is opened where it stands, never through a link, and shares reading and
    // writing with any other program (a backup, a virus scanner) but not its removal.
    const bool lock = purpose != Purpose::Reading;
    const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | (lock ? 0 : FILE_SHARE_DELETE);
    const DWORD disposition = purpose == Purpose::LockMaking ? OPEN_ALWAYS : OPEN_EXISTING;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (lock ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE h =
        CreateFileW(p.c_str(), GENERIC_READ, sharing, nullptr, disposition, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            failure_ = Failure::Missing;
        else if (error == ERROR_SHARING_VIOLATION)
            failure_ = Failure::InUse;
        else if (error == ERROR_CANT_RESOLVE_FILENAME || is_folder(p))
            failure_ = Failure::NotAFile;
        return;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD not_plain = FILE_ATTRIBUTE_DIRECTORY | (lock ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
    const bool disk_file = GetFileType(h) == FILE_TYPE_DISK &&
                           GetFileInformationByHandle(h, &info) &&
                           !(info.dwFileAttributes & not_plain);
    LARGE_INTEGER size{};
    if (!disk_file || !GetFileSizeEx(h, &size)) {
        failure_ = disk_file ? Failure::Unreadable : Failure::NotAFile;
        CloseHandle(h);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    const auto high_low = [](DWORD high, DWORD low) {
        return static_cast<std::uint64_t>(high) << 32 | low;
    };
    stamp_ = {info.dwVolumeSerialNumber, high_low(info.nFileIndexHigh, info.nFileIndexLow), size_,
              static_cast<std::int64_t>(high_low(info.ftLastWriteTime.dwHighDateTime,
                                                 info.ftLastWriteTime.dwLowDateTime))};
    failure_ = Failure::None;
}

RegularFile::~RegularFile() {
    if (handle_ != -1) CloseHandle(as_handle(handle_));
}

long long RegularFile::read(char* into, std::size_t n) {
    if (handle_ == -1) return -1;
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!ReadFile(as_handle(handle_), into, want, &got, nullptr)) return -1;
    return got;
}

int RegularFile::release_descriptor() {
    if (handle_ == -1) return -1;
    const int fd = _open_osfhandle(handle_, _O_RDONLY | _O_BINARY);
    if (fd < 0) CloseHandle(as_handle(handle_));
    handle_ = -1;
    return fd;
}

std::intptr_t RegularFile::release_handle() {
    const std::intptr_t h = handle_;
    handle_ = -1;
    return h;
}

void RegularFile::close_descriptor(int fd) {
    if (fd >= 0) _close(fd);
}

}  // namespace brivatag

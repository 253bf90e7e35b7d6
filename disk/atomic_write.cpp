// The atomic file write on POSIX systems: a temporary file, fsync, rename; and the probe that
// asks the system whether it could succeed now.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disk/atomic_write.h"

namespace brivatag {

namespace {

bool fail(std::string* error, const char* step) {
    if (error) *error = std::string(step) + ": " + std::strerror(errno);
    return false;
}

bool write_all(int fd, const std::string& text) {
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

// Makes the rename itself survive a power cut. Best effort: the new file is already in place.
void sync_folder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool _gravar_atomico(const std::string& caminho, const std::string& texto, std::string* error) {
    const std::string temp = caminho + ".tmp";
    // Whatever stands at the temporary name (a file left by a write that was cut short, or a
    // link planted there) goes, and the file is made new: a link there is never followed, so the
    // document can only land in this folder. A folder at that name stays and fails the write;
    // so does anything that cannot be removed, at the exclusive open.
    ::unlink(temp.c_str());
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return fail(error, "open");
    // The data must be on disk before the rename, or a power cut could leave an empty target.
    if (!write_all(fd, texto)) {
        fail(error, "write");
        ::close(fd);
        return false;
    }
    if (::fsync(fd) != 0) {
        fail(error, "fsync");
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) return fail(error, "close");
    if (::rename(temp.c_str(), caminho.c_str()) != 0) return fail(error, "rename");
    sync_folder(caminho);
    return true;
}

WriteProbe probe_atomic_write(const std::string& caminho, std::uint64_t bytes) {
    using O = WriteObstacle;
    const auto slash = caminho.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : caminho.substr(0, slash + 1);
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {O::FolderMissing};
    struct statvfs disk {};
    const bool known = ::statvfs(folder.c_str(), &disk) == 0;
    const std::uint64_t available =
        known ? static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize : 0;
    // The write's own open, on a name of the probe's own: the temporary name may be in use by a
    // running copy's write this very moment.
    const std::string probe = caminho + ".probe.tmp";
    const int fd =
        ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        switch (errno) {
            case EROFS:
                return {O::FolderReadOnly};
            case ENOSPC:
            case EDQUOT:
                return {O::DiskFull, false, available};
            case ENOENT:
            case ENOTDIR:
                return {O::FolderMissing};
            case EEXIST:  // a probe of another check, or one cut short: the folder is writable
                break;
            default:
                return {O::FolderDenied};
        }
    } else {
        ::close(fd);
        ::unlink(probe.c_str());
    }
    // The unlink leaves a folder at the temporary name, and the rename cannot replace one.
    for (const bool temporary : {false, true}) {
        const std::string name = temporary ? caminho + ".tmp" : caminho;
        if (::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {O::IsFolder, temporary};
    }
    if (known) {
        // The file in whole blocks, and one more for the folder's entry.
        const std::uint64_t block = disk.f_frsize ? disk.f_frsize : 4096;
        if (available < (bytes + block - 1) / block * block + block)
            return {O::DiskFull, false, available};
    }
    return {};
}

}  // namespace brivatag

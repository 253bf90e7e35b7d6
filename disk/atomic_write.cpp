// The atomic file write on POSIX systems: a temporary file, fsync, rename.

#include <fcntl.h>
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

}  // namespace brivatag

// The non-blocking open on POSIX systems: O_NONBLOCK for the open itself, fstat on the descriptor
// it gave, then blocking reads as usual.

#include "disk/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brivatag {

RegularFile::RegularFile(const std::filesystem::path& p) {
    const int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            failure_ = Failure::Missing;
        else if (errno == ELOOP || errno == EISDIR || errno == ENXIO || errno == ENODEV)
            failure_ = Failure::NotAFile;
        return;
    }
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        failure_ = known ? Failure::NotAFile : Failure::Unreadable;
        ::close(fd);
        return;
    }
    // A regular file never waits, but nothing after us should meet a non-blocking descriptor.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    failure_ = Failure::None;
}

RegularFile::~RegularFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

long long RegularFile::read(char* into, std::size_t n) {
    if (handle_ < 0) return -1;
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle_), into, n);
        if (got < 0 && errno == EINTR) continue;
        return got;
    }
}

int RegularFile::release_descriptor() {
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    return fd;
}

void RegularFile::close_descriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace brivatag

// The non-blocking open on POSIX systems: O_NONBLOCK for the open itself, fstat on the descriptor
// it gave, then blocking reads as usual.

#include "disk/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brivatag {

namespace {

int open_for(const std::filesystem::path& p, RegularFile::Purpose purpose) {
    constexpr int NEVER_WAITS = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    switch (purpose) {
        case RegularFile::Purpose::Reading:
            return ::open(p.c_str(), O_RDONLY | NEVER_WAITS);
        case RegularFile::Purpose::LockMaking: {
            const int fd = ::open(p.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | NEVER_WAITS, 0644);
            // A folder we may not write to can still hold a lock file made earlier.
            if (fd >= 0 || (errno != EACCES && errno != EROFS)) return fd;
            return ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | NEVER_WAITS);
        }
        case RegularFile::Purpose::LockProbing:
            return ::open(p.c_str(), O_RDONLY | O_NOFOLLOW | NEVER_WAITS);
    }
    return -1;
}

}  // namespace

RegularFile::RegularFile(const std::filesystem::path& p, Purpose purpose) {
    const int fd = open_for(p, purpose);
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
    stamp_ = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), size_,
              static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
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

std::intptr_t RegularFile::release_handle() {
    return release_descriptor();
}

void RegularFile::close_descriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

}  // namespace brivatag

// One process per data folder: an advisory lock (flock) on a file there. The kernel drops it
// with the last descriptor, so a process that dies in any way leaves no lock behind.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace brivatag {

namespace {

// Never through a link, and never waiting: a FIFO or a device at the name would hold an
// ordinary open for good. What was opened is then asked what it is: only a regular file is kept.
int open_lock(const std::string& path, int flags) {
    const int fd =
        ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd < 0) return fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool folder_writable(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

InstanceLock lock_instance(const std::string& lock_path) {
    int fd = open_lock(lock_path, O_RDWR | O_CREAT);
    // A folder we may not write to can still hold a lock file made earlier; a read-only
    // descriptor takes the lock as well.
    if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open_lock(lock_path, O_RDONLY);
    if (fd < 0) return InstanceLock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::Held;  // kept open for good
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

InstanceLock probe_instance_lock(const std::string& lock_path) {
    const int fd = open_lock(lock_path, O_RDONLY);
    if (fd < 0)
        return errno == ENOENT && folder_writable(lock_path) ? InstanceLock::Held
                                                             : InstanceLock::Unavailable;
    // A shared lock meets the holder's exclusive one, and lets go at the close.
    const bool free = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    const bool taken = !free && errno == EWOULDBLOCK;
    ::close(fd);
    return free ? InstanceLock::Held : taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

bool instance_lock_taken(const std::string& lock_path) {
    return probe_instance_lock(lock_path) == InstanceLock::Taken;
}

}  // namespace brivatag

// One process per data folder: an advisory lock (flock) on a file there. The kernel drops it
// with the last descriptor, so a process that dies in any way leaves no lock behind.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace brivatag {

InstanceLock lock_instance(const std::string& lock_path) {
    // Never through a link: the lock is made in the folder itself or not at all.
    int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    // A folder we may not write to can still hold a lock file made earlier; a read-only
    // descriptor takes the lock as well.
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return InstanceLock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return InstanceLock::Held;  // kept open for good
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

bool instance_lock_taken(const std::string& lock_path) {
    const int fd = ::open(lock_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;  // no file: nobody holds it
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // drops the lock when it was ours
    return taken;
}

}  // namespace brivatag

// One process per data folder: an advisory lock (flock) on a file there. The kernel drops it
// with the last descriptor, so a process that dies in any way leaves no lock behind.

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "disk/path.h"
#include "disk/regular_file.h"
#include "platform/platform.h"

namespace brivatag {

namespace {

using Purpose = RegularFile::Purpose;

// The lock file's descriptor, opened by disk/'s open that never waits and keeps only a regular
// file (never through a link: a FIFO or a device at the name would hold an ordinary open for
// good); -1 when there is none, with why in `failure`.
int open_lock(const std::string& path, Purpose purpose, RegularFile::Failure& failure) {
    RegularFile f(path_from_utf8(path), purpose);
    failure = f.failure();
    return f.ok() ? static_cast<int>(f.release_handle()) : -1;
}

bool folder_writable(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    return ::access(folder.c_str(), W_OK) == 0;
}

}  // namespace

InstanceLock lock_instance(const std::string& lock_path) {
    RegularFile::Failure failure;
    const int fd = open_lock(lock_path, Purpose::LockMaking, failure);
    if (fd < 0) return InstanceLock::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {  // kept open for good
        // The holder's process id, for whoever finds the folder taken (`--check` names it). The
        // lock is the flock alone: a file it cannot write is locked all the same.
        const std::string pid = std::to_string(::getpid()) + "\n";
        if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
        return InstanceLock::Held;
    }
    const bool taken = errno == EWOULDBLOCK;
    ::close(fd);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

InstanceLock probe_instance_lock(const std::string& lock_path) {
    RegularFile::Failure failure;
    const int fd = open_lock(lock_path, Purpose::LockProbing, failure);
    if (fd < 0)
        return failure == RegularFile::Failure::Missing && folder_writable(lock_path)
                   ? InstanceLock::Held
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

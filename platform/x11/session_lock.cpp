// One process per user and X display: a Unix socket bound to a name in the abstract namespace,
// made of the user's id and the display. The kernel lets go of the name with the socket's last
// descriptor, so a process that ends in any way leaves nothing behind, and no file can go stale
// or be held open by someone else.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace brivatag {

namespace {

// The X server and display that DISPLAY names, with the screen number left out and the local
// spellings made one (":0", ":0.1", "unix:0", "unix/:00" are one display); empty when it names
// none. A host before the colon ("localhost:10", an ssh forwarding) names another server.
std::string display_key(const char* display) {
    if (!display) return {};
    std::string d = display;
    const auto colon = d.rfind(':');
    if (colon == std::string::npos) return {};
    std::string host = d.substr(0, colon);
    if (host.rfind("unix/", 0) == 0) host.erase(0, 5);
    if (host == "unix") host.clear();
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string number = d.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
    number.erase(0, std::min(number.find_first_not_of('0'), number.size() - 1));
    return host + ":" + number;
}

// The socket's name: "brivatag-session-<uid>-<display>", the display hashed where it would not
// fit (FNV-1a: the same in every build, unlike std::hash).
bool session_address(sockaddr_un& addr, socklen_t& length) {
    const std::string key = display_key(std::getenv("DISPLAY"));
    if (key.empty()) return false;
    std::string name = "brivatag-session-" + std::to_string(::getuid()) + "-";
    if (name.size() + key.size() + 1 > sizeof addr.sun_path) {
        std::uint64_t h = 14695981039346656037ull;
        for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
        name += hex;
    } else {
        name += key;
    }
    addr = {};
    addr.sun_family = AF_UNIX;
    // The leading NUL puts the name in the abstract namespace: no file on any disk.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return true;
}

// A datagram socket for the session's name in `addr`; -1 when there is no name or no socket.
int session_socket(sockaddr_un& addr, socklen_t& length) {
    if (!session_address(addr, length)) return -1;
    return ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

}  // namespace

InstanceLock lock_session() {
    sockaddr_un addr;
    socklen_t length = 0;
    const int fd = session_socket(addr, length);
    if (fd < 0) return InstanceLock::Unavailable;
    // Kept open for good: the bound socket is the lock.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0)
        return InstanceLock::Held;
    const bool taken = errno == EADDRINUSE;
    ::close(fd);
    return taken ? InstanceLock::Taken : InstanceLock::Unavailable;
}

InstanceLock probe_session_lock() {
    sockaddr_un addr;
    socklen_t length = 0;
    const int fd = session_socket(addr, length);
    if (fd < 0) return InstanceLock::Unavailable;
    // A datagram connect only names the peer: it succeeds while the name is bound and is refused
    // when nobody holds it, without a queue on the holder's side.
    const int connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length);
    const int error = errno;
    ::close(fd);
    if (connected == 0) return InstanceLock::Taken;
    return error == ECONNREFUSED ? InstanceLock::Held : InstanceLock::Unavailable;
}

}  // namespace brivatag

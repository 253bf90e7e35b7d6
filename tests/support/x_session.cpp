// A private X server, and optionally a window manager, for one test.

#include "tests/support/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

namespace brivatag {

using namespace std::chrono_literals;

XSession::XSession(WindowManager wm, int width, int height) {
    // -displayfd lets the server pick a free display and tell us its number.
    int fds[2];
    if (pipe(fds) != 0) return;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    xvfb_ = ChildProcess({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                          "-nolisten", "tcp", "+extension", "XInputExtension", "-noreset"});
    close(fds[1]);
    std::string num;
    pollfd p{fds[0], POLLIN, 0};
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        if (poll(&p, 1, 200) > 0) {
            char c;
            ssize_t n = read(fds[0], &c, 1);
            if (n <= 0 || c == '\n') break;
            num += c;
        }
    }
    close(fds[0]);
    if (num.empty()) return;
    display_ = ":" + num;
    setenv("DISPLAY", display_.c_str(), 1);
    if (!wait_until([&] { return !run({"xdpyinfo"}).empty(); }, 20s)) return;
    if (wm != WindowManager::none) {
        wm_ = wm == WindowManager::openbox ? spawn({"openbox", "--sm-disable"}) : spawn({"icewm"});
        // The window manager is up once it announces itself on the root window.
        if (!wait_until(
                [&] {
                    return run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                           std::string::npos;
                },
                20s))
            return;
    }
    ok_ = true;
}

XSession::~XSession() {
    // The window manager goes first, while its server is still there.
    wm_.stop();
    xvfb_.stop();
}

ChildProcess XSession::spawn(const std::vector<std::string>& argv,
                             std::map<std::string, std::string> extra_env,
                             const std::string& stdout_file, const std::string& stderr_file) {
    // Replaces a DISPLAY given by the caller.
    extra_env["DISPLAY"] = display_;
    return ChildProcess(argv, extra_env, stdout_file, stderr_file);
}

std::string XSession::run(const std::vector<std::string>& argv) {
    return run_capture(argv, env());
}

}  // namespace brivatag

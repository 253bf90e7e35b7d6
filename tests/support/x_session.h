#pragma once
// A private X server (Xvfb) for one test, optionally with a window manager.

#include <map>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace brivatag {

// The window managers a checkout may run; both follow the desktop conventions (EWMH): a focused
// fullscreen window above every always-on-top one.
enum class WindowManager { none, openbox, icewm };

class XSession {
  public:
    // Starts Xvfb on a free display (width x height x 24) and, when `with_wm`, openbox; waits
    // until both answer. Sets DISPLAY in this process's environment.
    explicit XSession(bool with_wm = false, int width = 1920, int height = 1080)
        : XSession(with_wm ? WindowManager::openbox : WindowManager::none, width, height) {}
    XSession(WindowManager wm, int width, int height);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    bool ok() const { return ok_; }
    const std::string& display() const { return display_; }
    std::map<std::string, std::string> env() const { return {{"DISPLAY", display_}}; }
    // Starts a program on this display.
    ChildProcess spawn(const std::vector<std::string>& argv,
                       std::map<std::string, std::string> extra_env = {},
                       const std::string& stdout_file = "", const std::string& stderr_file = "");
    // Runs a command on this display and returns its output (xdotool, xprop, ...).
    std::string run(const std::vector<std::string>& argv);

  private:
    bool ok_ = false;
    std::string display_;
    ChildProcess xvfb_;
    ChildProcess wm_;
};

}  // namespace brivatag

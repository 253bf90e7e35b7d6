#pragma once
// Test helpers: child processes that end with the test, and polling with a deadline.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace brivatag {

// A direct child process, killed (SIGTERM, then SIGKILL) and reaped when this object goes away.
class ChildProcess {
  public:
    ChildProcess() = default;
    // `env` entries are added to (or replace those of) this process's environment.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env = {},
                 const std::string& stdout_file = "", const std::string& stderr_file = "");
    ChildProcess(ChildProcess&& o) noexcept;
    ChildProcess& operator=(ChildProcess&& o) noexcept;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    bool running();
    // Waits up to `timeout` for the exit; returns the exit status (as from waitpid) or -1.
    int wait_exit(std::chrono::milliseconds timeout);
    void stop();

  private:
    pid_t pid_ = -1;
    int status_ = -1;
};

// Polls `pred` every 20 ms until it holds or `timeout` passes.
bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

// Runs a command to completion and returns its standard output ("" on failure).
std::string run_capture(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env = {});

}  // namespace brivatag

// Child processes for tests: spawned, waited for, killed with the test.

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

namespace brivatag {

namespace {

// Inherited entries whose name is in `extra` are dropped before the new ones go on the end, so an
// overridden name is not listed twice. With DISPLAY=:0 inherited and {"DISPLAY", ":7"} given, the
// child sees DISPLAY=:7 alone. An inherited entry without '=' is copied as it is.
std::vector<std::string> merged_env(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> out;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq != std::string::npos && extra.count(kv.substr(0, eq))) continue;
        out.push_back(kv);
    }
    for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
    return out;
}

// The pointers lead into the strings of `v`, so `v` must outlive the result and stay unchanged.
// The closing nullptr is how the exec family finds the end of the list.
std::vector<char*> c_strings(std::vector<std::string>& v) {
    std::vector<char*> out;
    for (auto& s : v) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Spawns `argv` with `env` added; `redirect` sets up the child's standard streams. -1 on failure.
pid_t spawn(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
            const std::function<void(posix_spawn_file_actions_t*)>& redirect) {
    std::vector<std::string> args = argv;
    std::vector<std::string> envs = merged_env(env);
    auto cargs = c_strings(args);
    auto cenv = c_strings(envs);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // Only records the actions here in the parent; the child carries them out in the order added,
    // before the program starts.
    redirect(&fa);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns an error number instead of setting errno. `argv`
    // needs at least the program name, as args[0] is read unchecked.
    if (posix_spawnp(&pid, args[0].c_str(), &fa, nullptr, cargs.data(), cenv.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    return pid;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env,
                           const std::string& stdout_file, const std::string& stderr_file) {
    pid_ = spawn(argv, env, [&](posix_spawn_file_actions_t* fa) {
        // Takes the name by reference: a by-value parameter would be gone before the returned
        // pointer is used.
        auto out = [](const std::string& f) { return f.empty() ? "/dev/null" : f.c_str(); };
        posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(fa, 1, out(stdout_file), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(fa, 2, out(stderr_file), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    });
}

ChildProcess::ChildProcess(ChildProcess&& o) noexcept : pid_(o.pid_), status_(o.status_) {
    // Disarms the source, whose destructor would otherwise kill the child just handed over.
    o.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& o) noexcept {
    if (this != &o) {
        stop();
        pid_ = o.pid_;
        status_ = o.status_;
        o.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    stop();
}

// Asking also reaps: waitpid gives 0 while the child lives and its pid once it has ended. The
// status is then kept and pid_ cleared, because the system may reuse a reaped pid and a later kill
// would hit a stranger.
bool ChildProcess::running() {
    if (pid_ <= 0) return false;
    int st = 0;
    pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        status_ = st;
        pid_ = -1;
        return false;
    }
    return r == 0;
}

// The status is raw, so exit code 3 comes back as 768 and needs WEXITSTATUS. A timeout returns -1
// and leaves the child running.
int ChildProcess::wait_exit(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return status_;
    if (!wait_until([&] { return !running(); }, timeout)) return -1;
    return status_;
}

void ChildProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (wait_exit(std::chrono::milliseconds(2000)) == -1 && pid_ > 0) {
        kill(pid_, SIGKILL);
        int st = 0;
        // Blocks without a deadline, which works because SIGKILL cannot be caught or ignored.
        waitpid(pid_, &st, 0);
        status_ = st;
        pid_ = -1;
    }
}

bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Tested before the clock, so a zero timeout still gets one try.
        if (pred()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string run_capture(const std::vector<std::string>& argv,
                        const std::map<std::string, std::string>& env) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = spawn(argv, env, [&](posix_spawn_file_actions_t* fa) {
        posix_spawn_file_actions_addopen(fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(fa, fds[1], 1);
        posix_spawn_file_actions_addopen(fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addclose(fa, fds[0]);
    });
    // The read loop ends only when every write end is closed, this process's own included.
    close(fds[1]);
    std::string out;
    // Reads to the end before waiting: a child with more output than the pipe holds would block,
    // and waiting first would hang both.
    if (pid > 0) {
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        int st = 0;
        waitpid(pid, &st, 0);
    }
    close(fds[0]);
    return out;
}

}  // namespace brivatag

#include "tests/e2e_win/wine_session.h"

#include "tests/support/files.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace brivatag {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Runs a command to its end within `limit`; its exit code, or -1.
int run_to_end(ChildProcess p, std::chrono::milliseconds limit) {
    // A raw wait status, not an exit code: exit code 3 arrives as 768. A negative status or death
    // by a signal becomes -1.
    const int st = p.wait_exit(limit);
    return st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

}  // namespace

WineSession::WineSession() {
    std::string t = (fs::temp_directory_path() / "brivatag-wine-XXXXXX").string();
    if (!mkdtemp(t.data())) {
        error_ = "no temporary folder";
        return;
    }
    // Set only once the folder exists: an empty dir_ tells the destructor that there is nothing to
    // remove.
    dir_ = t;
    prefix_ = dir_ / "prefix";
    fs::create_directories(prefix_);
    // Children inherit these, so they must be set before the first wine process starts. The
    // destructor does not restore the old values; a caller that needs them saves them first.
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    setenv("WINEARCH", "win64", 1);
    setenv("WINEDEBUG", "-all", 1);
    // No offer to install wine's .NET and HTML engines, which nothing here needs.
    setenv("WINEDLLOVERRIDES", "mscoree,mshtml=", 1);
    // The servers of the tests are on the loopback; a proxy of the machine must not sit between.
    for (const char* v :
         {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(v);

    x_ = std::make_unique<XSession>(true);
    if (!x_->ok()) {
        error_ = "Xvfb or openbox did not start";
        return;
    }
    if (!start_server()) {
        error_ = "the wine server did not start";
        return;
    }
    ChildProcess boot = x_->spawn({"wineboot", "-i"}, {}, "", (dir_ / "wineboot.log").string());
    if (run_to_end(std::move(boot), 300s) != 0)
        error_ = "wineboot failed: " + read_file(dir_ / "wineboot.log").value_or("");
}

WineSession::~WineSession() {
    stop_server();
    x_.reset();
    // With an error_code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
}

bool WineSession::start_server() {
    server_ = ChildProcess({"wineserver", "--foreground", "--persistent"}, {}, "",
                           (dir_ / "wineserver.log").string());
    // A client that finds no server starts one of its own, which would not be our child: wait
    // for the socket that the server makes in its own folder, where it works.
    const fs::path socket = "/proc/" + std::to_string(server_.pid()) + "/cwd/socket";
    // The wait also ends when the server dies, so a failed start need not take the full 30 s; the
    // second check tells the two endings apart.
    return wait_until([&] { return fs::exists(socket) || !server_.running(); }, 30s) &&
           server_.running();
}

void WineSession::stop_server() {
    if (!server_.running()) return;
    run_to_end(ChildProcess({"wineserver", "-k"}), 30s);
    server_.wait_exit(10s);
    server_.stop();
}

bool WineSession::restart_server() {
    stop_server();
    return start_server();
}

ChildProcess WineSession::start(const std::vector<std::string>& argv,
                                const std::map<std::string, std::string>& env,
                                const std::string& stderr_file, const std::string& trusted_ca_dir) {
    std::vector<std::string> cmd;
    // After `sh -c script`, the first argument becomes $0, here the CA folder, and the rest become
    // "$@", the program with its arguments. `exec` puts wine in the shell's place, so the caller's
    // child is wine itself.
    if (!trusted_ca_dir.empty())
        cmd = {"unshare",
               "-m",
               "sh",
               "-c",
               "mount --bind \"$0\" /etc/ssl/certs && exec wine \"$@\"",
               trusted_ca_dir};
    else
        cmd = {"wine"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    return x_->spawn(cmd, env, "", stderr_file);
}

std::string WineSession::run(const std::vector<std::string>& argv, int* code) {
    const fs::path out = dir_ / "run.out";
    std::vector<std::string> cmd = {"wine"};
    cmd.insert(cmd.end(), argv.begin(), argv.end());
    // On a timeout `code` gets -1, and the text returned is whatever was written until then.
    const int rc = run_to_end(x_->spawn(cmd, {}, out.string()), 120s);
    if (code) *code = rc;
    return read_file(out).value_or("");
}

std::string WineSession::registry_value(const std::string& key, const std::string& name) {
    std::istringstream in(run({"reg", "query", key, "/v", name}));
    const std::string head = "    " + name + "    REG_SZ    ";
    for (std::string line; std::getline(in, line);)
        if (line.rfind(head, 0) == 0) return chomp(line.substr(head.size()));
    return "";
}

std::vector<pid_t> WineSession::processes(const std::string& exe) const {
    std::vector<pid_t> out;
    const std::string want_env = "WINEPREFIX=" + prefix_.string();
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        // Wine shows the Windows program's path as the process's first argument.
        std::string argv0 = read_file(e.path() / "cmdline").value_or("");
        argv0 = argv0.substr(0, argv0.find('\0'));
        // Either separator may end the folder part: `Z:\dist\brivatag.exe` and
        // `/dist/brivatag.exe` both leave `brivatag.exe`.
        const auto slash = argv0.find_last_of("/\\");
        if (lower(slash == std::string::npos ? argv0 : argv0.substr(slash + 1)) != lower(exe))
            continue;
        std::istringstream environ(read_file(e.path() / "environ").value_or(""));
        // Entries in environ end in NUL. Comparing whole entries keeps out another session's
        // prefix, even one whose path merely begins the same.
        for (std::string kv; std::getline(environ, kv, '\0');)
            if (kv == want_env) out.push_back(std::stoi(name));
    }
    return out;
}

std::string WineSession::windows_path(const fs::path& p) {
    std::string s = fs::absolute(p).lexically_normal().string();
    std::replace(s.begin(), s.end(), '/', '\\');
    return "Z:" + s;
}

fs::path WineSession::local_app_data() {
    const std::string win = chomp(run({"cmd", "/c", "echo", "%LOCALAPPDATA%"}));
    return chomp(run({"winepath", "-u", win}));
}

namespace {

fs::path from_env(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v ? fs::path(v) : fs::path(fallback);
}

}  // namespace

fs::path windows_dist() {
    return from_env("BRIVATAG_WINDOWS_DIST", BRIVATAG_SOURCE_DIR "/dist/windows");
}

fs::path test_pos() {
    return from_env("BRIVATAG_TEST_POS",
                    BRIVATAG_SOURCE_DIR "/build-mingw/tests/e2e_win/brivatag_test_pos.exe");
}

std::string wine_skip_reason() {
    const char* required = std::getenv("BRIVATAG_WINE_REQUIRED");
    if (required && std::string(required) == "1") return {};
    for (const fs::path& p : {windows_dist() / "brivatag" / "brivatag.exe", test_pos()})
        if (!fs::exists(p))
            return p.string() + " is not built (scripts/run-windows-tests.sh builds it)";
    return {};
}

bool private_mounts_available() {
    // Tries it with a command that does nothing; a missing `unshare` also gives false.
    return std::system("unshare -m true >/dev/null 2>&1") == 0;
}

}  // namespace brivatag

#pragma once
// Windows programs under wine for the end-to-end tests and the benchmark: a private X server with
// a window manager (as Windows always has one), a fresh wine prefix, and its wine server as a
// direct child. Every wine process of the prefix ends with the session.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace brivatag {

class WineSession {
  public:
    // Starts Xvfb (1920 x 1080) with openbox, makes the prefix and boots it (about 15 s). Sets
    // DISPLAY and WINEPREFIX in this process's environment, for every child.
    WineSession();
    ~WineSession();
    WineSession(const WineSession&) = delete;
    WineSession& operator=(const WineSession&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    XSession& x() { return *x_; }
    const std::filesystem::path& prefix() const { return prefix_; }

    // Runs a Windows program (`argv[0]` an .exe, as a Unix path) under wine, as a direct child.
    // With `trusted_ca_dir`, in a private mount namespace in which that folder stands in for
    // /etc/ssl/certs: wine takes the system's trusted roots from there, so only that program
    // trusts the test CA.
    ChildProcess start(const std::vector<std::string>& argv,
                       const std::map<std::string, std::string>& env = {},
                       const std::string& stderr_file = "", const std::string& trusted_ca_dir = "");
    // Runs a wine command (`reg`, `cmd`, ...) to its end; its output, and its exit code in `code`.
    std::string run(const std::vector<std::string>& argv, int* code = nullptr);
    // One text value (REG_SZ) of a registry key, as `reg query` shows it; empty when it is not
    // there.
    std::string registry_value(const std::string& key, const std::string& name);

    // Ends every process of the prefix and starts a new wine server. What wine keeps only while
    // its server runs goes with it, among it the trusted roots it imported from the system.
    bool restart_server();

    // The processes of this prefix whose program file is named `exe` (any letter case).
    std::vector<pid_t> processes(const std::string& exe) const;

    // The same file or folder as a Windows path (through wine's Z: drive).
    static std::string windows_path(const std::filesystem::path& p);
    // %LOCALAPPDATA% of the prefix's user, as a Unix path.
    std::filesystem::path local_app_data();

  private:
    bool start_server();
    void stop_server();

    std::string error_;
    std::unique_ptr<XSession> x_;
    std::filesystem::path dir_, prefix_;
    ChildProcess server_;
};

// What scripts/build-windows.sh lays out (BRIVATAG_WINDOWS_DIST, by default dist/windows in the
// checkout), and the POS of the tests from the cross build without Qt (BRIVATAG_TEST_POS).
std::filesystem::path windows_dist();
std::filesystem::path test_pos();
// Why the wine tests cannot run: the Windows program or the POS is not built. Empty when both are,
// and always when BRIVATAG_WINE_REQUIRED=1 (scripts/run-windows-tests.sh, which has just built
// both, so that there a missing one fails instead of skipping).
std::string wine_skip_reason();

// Whether private mount namespaces can be made here (root, or a user namespace allowed).
bool private_mounts_available();

}  // namespace brivatag

// The per-machine package (dist/windows/brivatag.msi) under wine, as a store's IT rolls it out
// with msiexec: a silent install with the service's address, a logon as the Run value under HKLM
// says, a served card on a scan, the address reaching a new and an existing user's data folder
// (and a changed one reaching them again), an upgrade to a later version, a second install of the
// same version, an older package refused, and the removal that leaves every user's data.
// scripts/run-windows-tests.sh builds the package, then runs this.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cloud/cloud_support.h"
#include "tests/e2e_win/wine_program.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path MSI = windows_dist() / "brivatag.msi";
const std::string RUN_KEY = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Run)";
const std::string MACHINE_KEY = R"(HKLM\Software\Brivatag)";
const std::string UNINSTALL_ROOT = R"(HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall)";
// Windows Installer's exit codes: done; a fatal error (an older package refused among them). Wine
// hands a Windows exit code to Linux as its low byte: 1603 arrives as 67.
constexpr int SUCCESS = 0, FATAL = 1603 & 0xff;

class WineMsi : public WineProgram {
  protected:
    void SetUp() override {
        WineProgram::SetUp();
        if (stopped()) return;
        ASSERT_TRUE(fs::exists(MSI)) << MSI << ": scripts/build-windows.sh makes it";
        program_folder = shared_wine()->prefix() / "drive_c/Program Files/Brivatag";
        machine_folder = shared_wine()->prefix() / "drive_c/ProgramData/Brivatag";
        user_folder = shared_wine()->local_app_data() / "Brivatag";
    }
    void TearDown() override {
        if (session_up()) {
            end_program();
            if (fs::exists(program_folder / "brivatag.exe")) msiexec("/x", MSI);
            fs::remove_all(user_folder);
            fs::remove_all(machine_folder);
        }
        WineProgram::TearDown();
    }

    // msiexec `action` (/i, /x) of `package`, silent, with a verbose log: its exit code.
    int msiexec(const std::string& action, const fs::path& package,
                const std::vector<std::string>& properties = {}) {
        const fs::path log = dir / ("msiexec-" + std::to_string(logs++) + ".log");
        std::vector<std::string> argv{"msiexec", action, WineSession::windows_path(package), "/qn"};
        argv.insert(argv.end(), properties.begin(), properties.end());
        argv.insert(argv.end(), {"/l*v", WineSession::windows_path(log)});
        int code = -1;
        shared_wine()->run(argv, &code);
        last_log = log;
        return code;
    }

    // The entries of the list of installed apps named Brivatag, with the version of each.
    std::vector<std::string> installed_versions() {
        std::istringstream in(shared_wine()->run({"reg", "query", UNINSTALL_ROOT, "/s"}));
        std::vector<std::string> versions;
        std::string key, version;
        bool ours = false;
        const auto close = [&] {
            if (ours) versions.push_back(version);
            ours = false;
            version.clear();
        };
        for (std::string line; std::getline(in, line);) {
            line = chomp(line);
            if (line.rfind("HKEY_", 0) == 0) close();
            if (line == "    DisplayName    REG_SZ    Brivatag") ours = true;
            const std::string v = "    DisplayVersion    REG_SZ    ";
            if (line.rfind(v, 0) == 0) version = line.substr(v.size());
        }
        close();
        return versions;
    }

    // A logon of the prefix's user, or of one whose BA_HOME names `home`: the Run value's
    // command, as Windows runs it. The starter ends once it has started the program.
    void log_on(const fs::path& home = {}) {
        const std::string command = shared_wine()->registry_value(RUN_KEY, "Brivatag");
        ASSERT_EQ(command, "\"C:\\Program Files\\Brivatag\\brivatag-logon.exe\"");
        std::map<std::string, std::string> env;
        if (!home.empty()) env["BA_HOME"] = WineSession::windows_path(home);
        ChildProcess starter = shared_wine()->start(
            {(program_folder / "brivatag-logon.exe").string()}, env, (dir / "stderr.txt").string());
        const int status = starter.wait_exit(60s);
        ASSERT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        ASSERT_TRUE(
            wait_until([&] { return !shared_wine()->processes("brivatag.exe").empty(); }, 30s));
    }

    void end_program() {
        for (const pid_t pid : shared_wine()->processes("brivatag.exe")) ::kill(pid, SIGKILL);
        wait_until([&] { return shared_wine()->processes("brivatag.exe").empty(); }, 30s);
    }

    // The same program as a package of a later version: what the MSI holds, packed again.
    fs::path later_package(const std::string& version) {
        const fs::path unpacked = dir / "unpacked", out = dir / ("brivatag-" + version + ".msi");
        EXPECT_EQ(run_capture({"msiextract", "-C", unpacked.string(), MSI.string()}).empty(),
                  false);
        fs::rename(unpacked / "Brivatag/brivatag-logon.exe", dir / "brivatag-logon.exe");
        ChildProcess build(
            {"bash", BRIVATAG_SOURCE_DIR "/scripts/build-msi.sh", version,
             (unpacked / "Brivatag").string(), (dir / "brivatag-logon.exe").string(), out.string()},
            {}, (dir / "build-msi.out").string(), (dir / "build-msi.err").string());
        const int status = build.wait_exit(300s);
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << read_file(dir / "build-msi.err").value_or("");
        return out;
    }

    std::string url_file(const fs::path& folder) {
        return read_file(folder / "config_url.txt").value_or("<none>");
    }

    fs::path program_folder, machine_folder, user_folder, last_log;
    int logs = 0;
};

TEST_F(WineMsi, InstallsForTheMachineStartsAtLogonShowsAServedCardAndUninstallsKeepingData) {
    ConfigServer server;
    ASSERT_TRUE(server.ok());
    Route r;
    const std::string served = list_json(false, 2);
    r.body = served;
    server.set_routes({{"", r}});

    ASSERT_EQ(msiexec("/i", MSI, {"CONFIGURL=" + server.base()}), SUCCESS);
    EXPECT_GT(read_file(last_log).value_or("").size(), 0u) << "no /l*v log";
    for (const char* f :
         {"brivatag.exe", "brivatag-logon.exe", "Qt6Core.dll", "platforms/qwindows.dll",
          "tls/qschannelbackend.dll", "fonts/BrivaTagBlack.ttf", "licenses/README.txt"})
        EXPECT_TRUE(fs::exists(program_folder / f)) << f;
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "ConfigUrl"), server.base());
    EXPECT_EQ(installed_versions(), std::vector<std::string>{BRIVATAG_VERSION});
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "Version"), BRIVATAG_VERSION)
        << "the detection rule's";
    EXPECT_TRUE(fs::is_directory(machine_folder)) << "the folder for IT's files";

    // The first logon: the user's own data folder, with the machine's address; the program
    // fetches the service's list from there and shows its card.
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(log_on());
    EXPECT_EQ(url_file(user_folder), server.base() + "\r\n");
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    ASSERT_TRUE(wait_until([&] { return fs::exists(user_folder / "config_cache.json"); }, 30s));
    EXPECT_EQ(read_file(user_folder / "config_cache.json").value_or(""), served);
    EXPECT_FALSE(fs::exists(program_folder / "config_cache.json"));
    end_program();

    ASSERT_EQ(msiexec("/x", MSI), SUCCESS);
    EXPECT_FALSE(fs::exists(program_folder / "brivatag.exe"));
    EXPECT_FALSE(fs::exists(program_folder / "brivatag-logon.exe"));
    EXPECT_EQ(shared_wine()->registry_value(RUN_KEY, "Brivatag"), "") << "the logon value is gone";
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "ConfigUrl"), "");
    EXPECT_TRUE(installed_versions().empty());
    EXPECT_EQ(url_file(user_folder), server.base() + "\r\n") << "the user's data stays";
    EXPECT_EQ(read_file(user_folder / "config_cache.json").value_or(""), served);
}

TEST_F(WineMsi, TheMachinesAddressAndFilesReachEveryUserAtEachLogonAlsoAfterAChange) {
    ASSERT_EQ(msiexec("/i", MSI, {"CONFIGURL=http://127.0.0.1:9"}), SUCCESS);
    // IT's list and photos for the machine; an existing user with a photo of their own.
    write_file(machine_folder / "lista.json", list_json(false, 2));
    write_file(machine_folder / "fotos/cafe.png", "the machine's photo");
    write_file(user_folder / "fotos/own.png", "the user's own");
    write_file(user_folder / "lista.json", R"({"produtos": []})");
    ASSERT_NO_FATAL_FAILURE(log_on());
    end_program();
    EXPECT_EQ(url_file(user_folder), "http://127.0.0.1:9\r\n");
    EXPECT_EQ(read_file(user_folder / "lista.json"), read_file(machine_folder / "lista.json"));
    EXPECT_EQ(read_file(user_folder / "fotos/cafe.png").value_or(""), "the machine's photo");
    EXPECT_EQ(read_file(user_folder / "fotos/own.png").value_or(""), "the user's own");

    // IT changes the address (Group Policy's registry item does just this): at the next logon
    // it reaches the existing user, and a user whose data folder is not there yet (here one
    // whose BA_HOME names it: wine gives every process the prefix's one %LOCALAPPDATA%).
    shared_wine()->run({"reg", "add", MACHINE_KEY, "/v", "ConfigUrl", "/t", "REG_SZ", "/d",
                        "http://127.0.0.1:10", "/f", "/reg:64"});
    ASSERT_NO_FATAL_FAILURE(log_on());
    end_program();
    EXPECT_EQ(url_file(user_folder), "http://127.0.0.1:10\r\n");
    const fs::path newcomer = dir / "new user" / "Brivatag";
    ASSERT_NO_FATAL_FAILURE(log_on(newcomer));
    end_program();
    EXPECT_EQ(url_file(newcomer), "http://127.0.0.1:10\r\n");
    EXPECT_EQ(read_file(newcomer / "lista.json"), read_file(machine_folder / "lista.json"));
    for (const auto& e : fs::recursive_directory_iterator(user_folder))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

TEST_F(WineMsi, ALaterVersionUpgradesInPlaceTheSameOneChangesNothingAnOlderOneIsRefused) {
    const std::string version = BRIVATAG_VERSION;
    const std::string later = version.substr(0, version.rfind('.') + 1) +
                              std::to_string(std::stoi(version.substr(version.rfind('.') + 1)) + 1);
    const fs::path newer = later_package(later);
    ASSERT_TRUE(fs::exists(newer));

    ASSERT_EQ(msiexec("/i", MSI, {"CONFIGURL=http://127.0.0.1:9"}), SUCCESS);
    ASSERT_NO_FATAL_FAILURE(log_on());
    end_program();
    write_file(user_folder / "lista.json", R"({"produtos": []})");

    // The same package again: one entry, the same version, the address as it was.
    EXPECT_EQ(msiexec("/i", MSI), SUCCESS);
    EXPECT_EQ(installed_versions(), std::vector<std::string>{version});
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "ConfigUrl"), "http://127.0.0.1:9");

    // The later one replaces it in place and keeps the address it was not given again.
    ASSERT_EQ(msiexec("/i", newer), SUCCESS) << read_file(last_log).value_or("");
    EXPECT_EQ(installed_versions(), std::vector<std::string>{later});
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "Version"), later);
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "ConfigUrl"), "http://127.0.0.1:9");
    EXPECT_EQ(shared_wine()->registry_value(RUN_KEY, "Brivatag"),
              "\"C:\\Program Files\\Brivatag\\brivatag-logon.exe\"");
    EXPECT_TRUE(fs::exists(program_folder / "brivatag.exe"));
    EXPECT_EQ(read_file(user_folder / "lista.json").value_or(""), R"({"produtos": []})");

    // Going back needs the removal first: the older package is refused and changes nothing.
    EXPECT_EQ(msiexec("/i", MSI), FATAL);
    EXPECT_EQ(installed_versions(), std::vector<std::string>{later});
    EXPECT_TRUE(fs::exists(program_folder / "brivatag.exe"));

    ASSERT_EQ(msiexec("/x", newer), SUCCESS);
    EXPECT_TRUE(installed_versions().empty());
    EXPECT_EQ(shared_wine()->registry_value(MACHINE_KEY, "Version"), "");
    EXPECT_FALSE(fs::exists(program_folder / "brivatag.exe"));
    EXPECT_EQ(url_file(user_folder), "http://127.0.0.1:9\r\n");
}

}  // namespace
}  // namespace brivatag

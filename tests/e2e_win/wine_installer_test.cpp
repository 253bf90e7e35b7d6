// The installer and the uninstaller under wine, as a store's IT uses them on checkouts that
// already run other software: silently, into the default folder or with /D=, over a running copy,
// into a folder that holds another program, into a folder that cannot be replaced, in two folders
// at once, with the service's address for a user whose data folder is elsewhere (BA_HOME), killed
// in the middle of an update.
// scripts/run-windows-tests.sh builds the installer (dist/windows/brivatag-setup.exe), then runs
// this.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cloud/cloud_support.h"
#include "tests/e2e_win/wine_environment.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path SETUP = windows_dist() / "brivatag-setup.exe";
const fs::path HOLDER = test_pos().parent_path() / "brivatag_held_file.exe";
const std::string RUN_KEY = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Run)";
const std::string UNINSTALL_ROOT = R"(HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall)";

// Exit codes of the installer and the uninstaller.
constexpr int INSTALLED = 0, FOLDER_REFUSED = 2, COMMAND_LINE_REFUSED = 3, NOT_WRITTEN = 4;

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Every file below `dir` with its bytes, and every folder, to see what changed.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        out[fs::relative(e.path(), dir).string()] =
            e.is_regular_file() ? read_file(e.path()).value_or("") : "<folder>";
    return out;
}

class WineInstaller : public SharedWineTest {
  protected:
    void SetUp() override {
        SharedWineTest::SetUp();
        if (stopped()) return;
        ASSERT_TRUE(fs::exists(SETUP)) << SETUP << ": scripts/build-windows.sh makes it";
        dir = fs::temp_directory_path() / ("brivatag-wine-setup-" + std::to_string(::getpid()) +
                                           "-" + std::to_string(counter++));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!session_up()) return;
        // Whatever a test left installed goes, so that the next one starts from nothing.
        for (const auto& [name, data] : run_values()) {
            const auto argv = command_argv(data);
            const fs::path folder = argv.empty() ? fs::path() : fs::path(argv[0]).parent_path();
            if (fs::exists(folder / "uninstall.exe")) uninstall(folder);
        }
        fs::remove_all(dir);
    }

    // Runs the installer to its end: its exit code, and what it said on its error output.
    int setup(const std::vector<std::string>& args, std::string* said = nullptr,
              const std::map<std::string, std::string>& env = {}) {
        std::vector<std::string> argv{SETUP.string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const fs::path err = dir / "setup-stderr.txt";
        ChildProcess p = shared_wine()->start(argv, env, err.string());
        const int st = p.wait_exit(180s);
        if (said) *said = read_file(err).value_or("");
        return st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    int setup_into(const fs::path& folder, std::vector<std::string> args = {},
                   std::string* said = nullptr) {
        args.push_back("/D=" + win(folder));
        return setup(args, said);
    }

    // The uninstaller runs on from a copy of itself, so its end is awaited by its effects.
    bool uninstall(const fs::path& folder) {
        ChildProcess p = shared_wine()->start({(folder / "uninstall.exe").string(), "/S"});
        p.wait_exit(60s);
        const bool done = wait_until(
            [&] { return !fs::exists(folder / "uninstall.exe") && running_from(folder).empty(); },
            60s);
        // The uninstaller's copy goes on a moment after it deleted uninstall.exe: the record,
        // the logon value and the entry go last.
        wait_until([&] { return !fs::exists(folder / "brivatag-installed.txt"); }, 20s);
        wait_until([&] { return entries_of(folder) == 0; }, 20s);
        return done;
    }

    // `p` as wine spells it on its own side: C:\... inside the prefix, Z:\... elsewhere.
    std::string win(const fs::path& p) {
        auto& known = windows_paths[p.string()];
        if (known.empty()) known = chomp(shared_wine()->run({"winepath", "-w", p.string()}));
        return known;
    }

    // The copies of the program that run from `folder`, by the path of their program file.
    std::vector<pid_t> running_from(const fs::path& folder) {
        std::vector<pid_t> out;
        const std::string exe = lower(win(folder) + "\\brivatag.exe");
        for (const pid_t pid : shared_wine()->processes("brivatag.exe")) {
            std::string argv0 =
                read_file(fs::path("/proc") / std::to_string(pid) / "cmdline").value_or("");
            argv0 = argv0.substr(0, argv0.find('\0'));
            if (lower(argv0) == exe) out.push_back(pid);
        }
        return out;
    }
    // Waits until exactly one copy runs from `folder` and it is not `pid`; then `pid` is it.
    bool runs_anew(const fs::path& folder, pid_t& pid) {
        return wait_until(
            [&] {
                const auto p = running_from(folder);
                if (p.size() != 1 || p[0] == pid) return false;
                pid = p[0];
                return true;
            },
            60s);
    }

    // The Run key's values: name -> command.
    std::map<std::string, std::string> run_values() {
        std::map<std::string, std::string> out;
        std::istringstream in(shared_wine()->run({"reg", "query", RUN_KEY}));
        for (std::string line; std::getline(in, line);) {
            const auto type = line.find("    REG_SZ    ");
            if (line.rfind("    ", 0) != 0 || type == std::string::npos) continue;
            out[line.substr(4, type - 4)] = chomp(line.substr(type + 14));
        }
        return out;
    }
    // The Run values that start the program of `folder`.
    std::vector<std::string> run_values_of(const fs::path& folder) {
        std::vector<std::string> out;
        const std::string command = lower('"' + win(folder) + "\\brivatag.exe\"");
        for (const auto& [name, data] : run_values())
            if (lower(data) == command) out.push_back(name);
        return out;
    }
    // The entries of the list of installed apps whose InstallLocation is `folder`.
    int entries_of(const fs::path& folder) {
        std::istringstream in(shared_wine()->run({"reg", "query", UNINSTALL_ROOT, "/s"}));
        const std::string want = lower("    InstallLocation    REG_SZ    " + win(folder));
        int count = 0;
        for (std::string line; std::getline(in, line);) count += lower(chomp(line)) == want;
        return count;
    }

    // The key of the entry of the list of installed apps whose InstallLocation is `folder`.
    std::string entry_key_of(const fs::path& folder) {
        std::istringstream in(shared_wine()->run({"reg", "query", UNINSTALL_ROOT, "/s"}));
        const std::string want = lower("    InstallLocation    REG_SZ    " + win(folder));
        std::string key;
        for (std::string line; std::getline(in, line);) {
            line = chomp(line);
            if (line.rfind("HKEY_", 0) == 0) key = line;
            if (lower(line) == want) return key;
        }
        return "";
    }

    fs::path unix_path(std::string command) {
        command.erase(std::remove(command.begin(), command.end(), '"'), command.end());
        return chomp(shared_wine()->run({"winepath", "-u", command}));
    }

    // A command as the installer registers it (the program's path in quotes, then its
    // arguments), as the arguments of shared_wine()->start.
    std::vector<std::string> command_argv(const std::string& command) {
        const auto close = command.find('"', 1);
        if (command.rfind('"', 0) != 0 || close == std::string::npos) return {};
        std::vector<std::string> argv{unix_path(command.substr(1, close - 1)).string()};
        std::istringstream rest(command.substr(close + 1));
        for (std::string arg; rest >> arg;) argv.push_back(arg);
        return argv;
    }

    fs::path dir;
    std::map<std::string, std::string> windows_paths;
    static inline int counter = 0;
};

// Another program's folder, as a store's POS keeps it, and variants of what may sit beside it.
const std::map<std::string, std::string> POS_FOLDER = {
    {"pdv.exe", "MZ the POS"},
    {"pdv_core.dll", "MZ its core"},
    {"sqlite3.dll", "MZ a database"},
    {"fonts/cupom.ttf", "a receipt font"},
    {"licenses/PDV-LICENSE.txt", "the POS's licence"},
    {"platforms/qwindows.dll", "MZ the POS's own toolkit plugin"},
};

TEST_F(WineInstaller, AFolderHoldingOtherSoftwareIsRefusedAndLeftByteForByte) {
    const struct {
        const char* name;
        std::map<std::string, std::string> files;
    } folders[] = {
        {"a POS", POS_FOLDER},
        {"another program's uninstaller", {{"uninstall.exe", "MZ someone else's"}}},
        {"the store's files and one more",
         {{"lista.json", "{}"}, {"fotos/cafe.png", "png"}, {"notes.txt", "mine"}}},
        {"a file named like ours in a folder of its own", {{"platforms/qwindows.dll", "MZ"}}},
    };
    for (const auto& f : folders) {
        SCOPED_TRACE(f.name);
        const fs::path folder = dir / ("refused-" + std::to_string(&f - folders));
        for (const auto& [name, bytes] : f.files) write_file(folder / name, bytes);
        const auto before = snapshot(folder);
        std::string said;
        EXPECT_EQ(setup_into(folder, {"/S"}, &said), FOLDER_REFUSED);
        EXPECT_NE(said.find("holds files of other software"), std::string::npos) << said;
        EXPECT_EQ(snapshot(folder), before);
        EXPECT_TRUE(run_values_of(folder).empty());
        EXPECT_EQ(entries_of(folder), 0);
        EXPECT_TRUE(running_from(folder).empty());
    }
}

TEST_F(WineInstaller, AFolderWithOnlyTheStoresFilesIsInstalledIntoAndLeftWithThem) {
    const fs::path folder = dir / "store";
    const std::map<std::string, std::string> store = {
        {"lista.json", R"({"produtos": []})"},
        {"config_url.txt", "http://127.0.0.1:9\r\n"},
        {"config_cache.json", R"({"produtos": []})"},
        {"fotos/cafe.png", "not really a photo"},
    };
    for (const auto& [name, bytes] : store) write_file(folder / name, bytes);
    const auto before = snapshot(folder);
    ASSERT_EQ(setup_into(folder, {"/S"}), INSTALLED);
    pid_t pid = 0;
    EXPECT_TRUE(runs_anew(folder, pid));
    EXPECT_TRUE(fs::exists(folder / "brivatag.exe"));
    EXPECT_TRUE(fs::exists(folder / "brivatag-installed.txt"));
    for (const auto& [name, bytes] : store)
        EXPECT_EQ(read_file(folder / name).value_or(""), bytes) << name;
    ASSERT_TRUE(uninstall(folder));
    auto after = snapshot(folder);
    after.erase("brivatag.lock");  // the running copy's, removed by the uninstaller when it can
    EXPECT_EQ(after, before);
}

TEST_F(WineInstaller, AFailedReplacementPutsTheEarlierInstallBackAndRunning) {
    const fs::path folder = dir / "earlier";
    ASSERT_EQ(setup_into(folder, {"/S"}), INSTALLED);
    pid_t pid = 0;
    ASSERT_TRUE(runs_anew(folder, pid));
    const auto run_before = run_values_of(folder);
    ASSERT_EQ(run_before.size(), 1u);
    auto installed = snapshot(folder);
    installed.erase("brivatag.lock");

    // A file where the installer must make a folder: the earlier files cannot be moved aside.
    write_file(folder / "brivatag-old.tmp", "in the way");
    std::string said;
    EXPECT_EQ(setup_into(folder, {"/S"}, &said), NOT_WRITTEN);
    EXPECT_NE(said.find("Cannot replace the program files"), std::string::npos) << said;
    auto after = snapshot(folder);
    after.erase("brivatag.lock");
    after.erase("brivatag-old.tmp");
    EXPECT_EQ(after, installed) << "the earlier install is as it was";
    EXPECT_TRUE(runs_anew(folder, pid)) << "the copy that was ended runs again";
    EXPECT_EQ(run_values_of(folder), run_before);
    EXPECT_EQ(entries_of(folder), 1);

    // And a folder that cannot be written at all: nothing is installed, nothing is left.
    const fs::path blocked = dir / "blocked";
    write_file(blocked / "brivatag-new.tmp", "in the way");
    const auto blocked_before = snapshot(blocked);
    EXPECT_EQ(setup_into(blocked, {"/S"}, &said), NOT_WRITTEN);
    EXPECT_NE(said.find("Cannot write in"), std::string::npos) << said;
    EXPECT_EQ(snapshot(blocked), blocked_before);
    EXPECT_TRUE(run_values_of(blocked).empty());
    EXPECT_EQ(entries_of(blocked), 0);
}

// Two folders are two installs, each with its logon value and its entry, and each replaced or
// removed alone. But one program runs per session: the second install's copy ends at its start
// while the first runs (it makes its folder's lock, then leaves), so no scan shows two cards;
// once the first is removed, the second's starts as the next logon would start it.
TEST_F(WineInstaller, TwoFoldersAreTwoInstallsButOneProgramRunsInTheSession) {
    const fs::path a = dir / "a", b = dir / "b";
    ASSERT_EQ(setup_into(a, {"/S"}), INSTALLED);
    pid_t pid_a = 0, pid_b = 0;
    ASSERT_TRUE(runs_anew(a, pid_a));
    ASSERT_EQ(setup_into(b, {"/S"}), INSTALLED);
    EXPECT_TRUE(
        wait_until([&] { return fs::exists(b / "brivatag.lock") && running_from(b).empty(); }, 60s))
        << "the second install's copy started and ended";
    EXPECT_EQ(running_from(a), std::vector<pid_t>{pid_a});
    const auto run_b = run_values_of(b);
    ASSERT_EQ(run_values_of(a).size(), 1u);
    ASSERT_EQ(run_b.size(), 1u);
    EXPECT_NE(run_values_of(a), run_b);
    EXPECT_EQ(entries_of(a), 1);
    EXPECT_EQ(entries_of(b), 1);

    // Reinstalling one ends and restarts that one only.
    ASSERT_EQ(setup_into(a, {"/S"}), INSTALLED);
    EXPECT_TRUE(runs_anew(a, pid_a));
    EXPECT_TRUE(running_from(b).empty());

    // Removing one leaves the other started at logon and listed, and free to run.
    ASSERT_TRUE(uninstall(a));
    EXPECT_FALSE(fs::exists(a / "brivatag.exe"));
    EXPECT_TRUE(run_values_of(a).empty());
    EXPECT_EQ(entries_of(a), 0);
    EXPECT_EQ(run_values_of(b), run_b);
    EXPECT_EQ(entries_of(b), 1);
    ASSERT_TRUE(fs::exists(b / "brivatag.exe"));
    // As the logon value starts it: by its Windows path, which is how running_from() knows it.
    ChildProcess logon =
        shared_wine()->start({win(b) + "\\brivatag.exe"}, {}, (dir / "logon.txt").string());
    EXPECT_TRUE(runs_anew(b, pid_b)) << read_file(dir / "logon.txt").value_or("");
    logon.stop();
}

// The address goes where the program will read it: the user's BA_HOME, from the user's
// environment variables or from the installer's own environment, else the program folder.
TEST_F(WineInstaller, TheServiceAddressGoesIntoTheDataFolderTheProgramUses) {
    const std::string url = "https://config.example.com/loja";
    enum class Home { None, UserVariable, Environment };
    const struct {
        const char* name;
        Home home;
    } cases[] = {{"no BA_HOME", Home::None},
                 {"BA_HOME among the user's variables", Home::UserVariable},
                 {"BA_HOME in the installer's environment", Home::Environment}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / ("url-" + std::to_string(&c - cases)), home = folder / "home";
        const fs::path program = folder / "program";
        fs::create_directories(home);
        std::map<std::string, std::string> env;
        if (c.home == Home::UserVariable)
            shared_wine()->run({"reg", "add", R"(HKCU\Environment)", "/v", "BA_HOME", "/t",
                                "REG_SZ", "/d", WineSession::windows_path(home), "/f"});
        if (c.home == Home::Environment) env["BA_HOME"] = WineSession::windows_path(home);
        std::string said;
        const int code = setup({"/S", "/CONFIGURL=" + url, "/D=" + win(program)}, &said, env);
        shared_wine()->run({"reg", "delete", R"(HKCU\Environment)", "/v", "BA_HOME", "/f"});
        EXPECT_EQ(code, INSTALLED) << said;
        const fs::path data = c.home == Home::None ? program : home;
        EXPECT_EQ(read_file(data / "config_url.txt").value_or(""), url + "\r\n");
        if (c.home != Home::None) {
            EXPECT_FALSE(fs::exists(program / "config_url.txt"));
        }
        EXPECT_FALSE(fs::exists(data / "config_url.txt.new"));
        uninstall(program);
        EXPECT_EQ(read_file(data / "config_url.txt").value_or(""), url + "\r\n")
            << "the store's file stays";
    }
}

// NSIS holds 1023 characters of its command line: an address that makes it longer would be cut
// (and a /D= after it lost), so it is refused whole; one that fits is written whole.
TEST_F(WineInstaller, AnAddressTooLongToPassWholeIsRefused) {
    const fs::path folder = dir / "long";
    const std::string head = "https://config.example.com/";
    std::string said;
    const std::string too_long = head + std::string(1000, 'a');
    EXPECT_EQ(setup_into(folder, {"/S", "/CONFIGURL=" + too_long}, &said), COMMAND_LINE_REFUSED);
    EXPECT_NE(said.find("characters long; the installer reads at most 1023"), std::string::npos)
        << said;
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(run_values_of(folder).empty());

    // All the rest of the command line: the installer's path in quotes, /S, /D= and blanks.
    const std::size_t rest = win(SETUP).size() + 2 + 3 + 1 + 3 + win(folder).size() + 1;
    ASSERT_LT(rest + 11 + head.size() + 100, 1023u);
    const std::string fits = head + std::string(1023 - rest - 11 - head.size() - 20, 'a');
    EXPECT_EQ(setup_into(folder, {"/S", "/CONFIGURL=" + fits}, &said), INSTALLED) << said;
    EXPECT_EQ(read_file(folder / "config_url.txt").value_or(""), fits + "\r\n");
}

// The default folder, as the store's IT uses it on many checkouts: silently with the service's
// address, again over the running program, then the uninstaller.
TEST_F(WineInstaller, InstallsSilentlyReinstallsOverTheRunningProgramAndUninstallsKeepingData) {
    ConfigServer server;
    ASSERT_TRUE(server.ok());
    Route r;
    const std::string served =
        R"({"produtos": [{"codbarras": "333333", "nome": "nuvem"}], "segundos_popup": 1})";
    r.body = served;
    server.set_routes({{"", r}});
    auto requests = [&] {
        size_t n = 0;
        for (const auto& p : server.requests()) n += p.path == "/api/config";
        return n;
    };
    const fs::path home = shared_wine()->local_app_data() / "Programs" / "Brivatag";
    ASSERT_FALSE(home.empty());

    // Silent install with the service's address; the program starts at once from its folder,
    // which is also its data folder: it reads config_url.txt there and writes its cache there.
    const std::string url = server.base() + "/";
    ASSERT_EQ(setup({"/S", "/CONFIGURL=" + url}), INSTALLED);
    for (const char* f : {"brivatag.exe", "Qt6Core.dll", "Qt6Widgets.dll", "Qt6Network.dll",
                          "platforms/qwindows.dll", "tls/qschannelbackend.dll",
                          "fonts/BrivaTagBlack.ttf", "licenses/README.txt", "uninstall.exe"})
        EXPECT_TRUE(fs::exists(home / f)) << f;
    EXPECT_EQ(chomp(read_file(home / "config_url.txt").value_or("")), url);
    EXPECT_EQ(run_values_of(home).size(), 1u);
    EXPECT_EQ(entries_of(home), 1);
    pid_t pid = 0;
    ASSERT_TRUE(runs_anew(home, pid));
    ASSERT_TRUE(wait_until([&] { return requests() == 1; }, 60s));
    ASSERT_TRUE(wait_until([&] { return fs::exists(home / "config_cache.json"); }, 30s));
    EXPECT_EQ(read_file(home / "config_cache.json").value_or(""), served);

    // The store's own files, as IT places them.
    const std::string lista = R"({"produtos": [{"codbarras": "7891234567895"}]})";
    write_file(home / "lista.json", lista);
    write_file(home / "fotos" / "cafe.png", "not really a photo");
    auto store_files_kept = [&] {
        EXPECT_EQ(read_file(home / "lista.json").value_or(""), lista);
        EXPECT_EQ(read_file(home / "fotos" / "cafe.png").value_or(""), "not really a photo");
        EXPECT_EQ(chomp(read_file(home / "config_url.txt").value_or("")), url);
        EXPECT_EQ(read_file(home / "config_cache.json").value_or(""), served);
    };

    // Again, over the running program: it is ended, replaced and started anew.
    ASSERT_EQ(setup({"/S"}), INSTALLED);
    EXPECT_TRUE(runs_anew(home, pid));
    EXPECT_TRUE(wait_until([&] { return requests() == 2; }, 60s));
    store_files_kept();

    ASSERT_TRUE(uninstall(home));
    for (const char* f : {"brivatag.exe", "Qt6Core.dll", "platforms", "tls", "fonts", "licenses",
                          "brivatag.lock", "brivatag-installed.txt"})
        EXPECT_FALSE(fs::exists(home / f)) << f;
    EXPECT_TRUE(run_values_of(home).empty()) << "the logon value is gone";
    EXPECT_EQ(entries_of(home), 0) << "the entry in the list of installed apps is gone";
    store_files_kept();
}

// An address without a scheme would leave the checkout without its list: refused before
// anything is written, as every other bad command line is.
TEST_F(WineInstaller, AnAddressThatIsNoWebAddressIsRefused) {
    const fs::path folder = dir / "no-scheme";
    for (const char* url : {"config.example.com", "config.example.com:8080/loja",
                            "ftp://config.example.com", "//config.example.com"}) {
        SCOPED_TRACE(url);
        std::string said;
        EXPECT_EQ(setup_into(folder, {"/S", std::string("/CONFIGURL=") + url}, &said),
                  COMMAND_LINE_REFUSED);
        EXPECT_NE(said.find("is not a web address: write it with https://"), std::string::npos)
            << said;
        EXPECT_FALSE(fs::exists(folder));
        EXPECT_TRUE(run_values_of(folder).empty());
    }
    // The scheme's letter case is the address's own business.
    std::string said;
    EXPECT_EQ(setup_into(folder, {"/S", "/CONFIGURL=HTTPS://config.example.com"}, &said), INSTALLED)
        << said;
}

// What an install cut short leaves (its new files unpacked, the earlier ones moved aside) goes
// with the uninstall; an older version over a newer one is installed, and said.
TEST_F(WineInstaller, LeftoversOfACutShortInstallGoAndADowngradeIsSaid) {
    const fs::path folder = dir / "cut-short";
    ASSERT_EQ(setup_into(folder, {"/S"}), INSTALLED);
    const std::string key = entry_key_of(folder);
    ASSERT_FALSE(key.empty());
    shared_wine()->run(
        {"reg", "add", key, "/v", "DisplayVersion", "/t", "REG_SZ", "/d", "99.0", "/f"});
    int code = -1;
    const std::string out = shared_wine()->run({SETUP.string(), "/S", "/D=" + win(folder)}, &code);
    EXPECT_EQ(code, INSTALLED);
    EXPECT_NE(out.find("Brivatag 99.0 in " + win(folder) + " is replaced by the older version " +
                       BRIVATAG_VERSION),
              std::string::npos)
        << out;
    EXPECT_NE(
        shared_wine()->run({"reg", "query", key, "/v", "DisplayVersion"}).find(BRIVATAG_VERSION),
        std::string::npos);
    // And the same version again says nothing of the kind.
    EXPECT_EQ(shared_wine()
                  ->run({SETUP.string(), "/S", "/D=" + win(folder)}, &code)
                  .find("older version"),
              std::string::npos);

    for (const char* left : {"brivatag-new.tmp/brivatag.exe", "brivatag-new.tmp/platforms/q.dll",
                             "brivatag-old.tmp/Qt6Core.dll", "brivatag-old.tmp/fonts/f.ttf"})
        write_file(folder / left, "left by an install that was cut short");
    ASSERT_TRUE(uninstall(folder));
    EXPECT_TRUE(wait_until([&] { return !fs::exists(folder); }, 20s))
        << "the folder stays, holding " << snapshot(folder).size() << " entries";
}

// An update stopped in the middle of its swap, where no moment leaves a whole program in the
// folder: another program holds one file open without letting it be moved, and the installer waits
// for it. Killed there, whatever comes next (the next logon running the Run value's command, the
// uninstaller from the list of installed apps, the installer again) finds a whole install: the new
// files, the earlier ones gone, the program running from its own data folder. Left to wait, the
// installer gives up and puts the earlier install back.
TEST_F(WineInstaller, AnUpdateKilledInItsSwapIsFinishedByWhatComesNext) {
    ASSERT_TRUE(fs::exists(HOLDER)) << HOLDER << ": scripts/run-windows-tests.sh builds it";
    ConfigServer server;
    ASSERT_TRUE(server.ok());
    Route r;
    r.body = R"({"produtos": []})";
    server.set_routes({{"", r}});
    auto requests = [&] {
        size_t n = 0;
        for (const auto& p : server.requests()) n += p.path == "/api/config";
        return n;
    };
    const std::string record = "brivatag-installed.txt";
    // What is in a folder beside the store's files that these installs keep.
    auto beside_store_files = [](const fs::path& folder) {
        std::string out;
        for (const auto& [name, bytes] : snapshot(folder))
            if (name != "config_url.txt" && name != "config_cache.json") out += name + " ";
        return out;
    };
    const std::string readme = read_file(windows_dist() / "brivatag/licenses/README.txt").value();

    enum class Held { EarlierFile, NewFile };  // moved out of the folder, or into it
    // What comes next: the Run value's command, the entry's uninstall command, the uninstaller in
    // the folder, the installer again; or the installer is left to wait.
    enum class Next { Logon, Uninstall, UninstallerInFolder, Install, NotKilled };
    const struct {
        const char* name;
        Held held;
        int after_program;    // the held file: this many files after brivatag.exe in the record
        const char* missing;  // what the folder lacks when the installer is killed (or "")
        Next next;
    } cases[] = {
        {"earlier files out, the program among them", Held::EarlierFile, 1, "brivatag.exe",
         Next::Logon},
        {"earlier Qt out, the program not yet", Held::EarlierFile, 0, "Qt6Core.dll", Next::Install},
        {"new files in, the program among them, no record", Held::NewFile, 1,
         "brivatag-installed.txt", Next::Logon},
        {"the same, then the uninstaller", Held::NewFile, 1, "uninstall.exe", Next::Uninstall},
        {"earlier files out, then the uninstaller still in the folder", Held::EarlierFile, 1,
         "brivatag.exe", Next::UninstallerInFolder},
        {"every new file in but the uninstaller", Held::NewFile, -1, "uninstall.exe", Next::Logon},
        {"an earlier file held for good", Held::EarlierFile, 1, "", Next::NotKilled},
        {"a new file held for good", Held::NewFile, 1, "", Next::NotKilled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir / ("killed-" + std::to_string(&c - cases));
        const fs::path stage = folder / "brivatag-new.tmp", backup = folder / "brivatag-old.tmp";
        ASSERT_EQ(setup_into(folder, {"/S", "/CONFIGURL=" + server.base() + "/"}), INSTALLED);
        pid_t pid = 0;
        ASSERT_TRUE(runs_anew(folder, pid));
        ASSERT_TRUE(wait_until([&] { return requests() > 0; }, 60s));
        const size_t asked = requests();
        const auto run_names = run_values_of(folder);
        ASSERT_EQ(run_names.size(), 1u);
        const std::string new_record = read_file(folder / record).value();
        std::string said;

        // The files in the order the installer moves them, uninstall.exe last.
        std::vector<std::string> files;
        std::istringstream lines(new_record);
        for (std::string f; std::getline(lines, f);)
            if (f = chomp(f); !f.empty() && f.back() != '\\') files.push_back(f);
        const auto program = std::find(files.begin(), files.end(), "brivatag.exe") - files.begin();
        const std::size_t at = c.after_program < 0
                                   ? files.size() - 1
                                   : static_cast<std::size_t>(program + c.after_program);
        auto unix_name = [](std::string f) {
            std::replace(f.begin(), f.end(), '\\', '/');
            return f;
        };
        const std::string held = unix_name(files[at]), before_held = unix_name(files[at - 1]);

        // The earlier install told from the new one: a file the new one has not, another content.
        write_file(folder / "licenses/README.txt", "the earlier version's");
        write_file(folder / "old-only.txt", "the earlier version's");
        write_file(folder / record, new_record + "old-only.txt\r\n");

        const fs::path held_file = (c.held == Held::EarlierFile ? folder : stage) / held;
        fs::create_directories(held_file.parent_path());
        const fs::path ready = dir / ("held-" + std::to_string(&c - cases));
        ChildProcess holder = shared_wine()->start(
            {HOLDER.string(), win(held_file), "read-write", WineSession::windows_path(ready)});
        ASSERT_TRUE(wait_until([&] { return fs::exists(ready); }, 60s));
        ChildProcess update = shared_wine()->start({SETUP.string(), "/S", "/D=" + win(folder)}, {},
                                                   (dir / "setup-stderr.txt").string());
        // The installer waits 5 s for a held file: it is killed as soon as it waits.
        ASSERT_TRUE(wait_until(
            [&] {
                return c.held == Held::EarlierFile
                           ? fs::exists(backup / before_held)
                           : fs::exists(backup / record) && fs::exists(folder / before_held) &&
                                 !fs::exists(stage / before_held);
            },
            120s));
        if (c.next == Next::NotKilled) {
            const int st = update.wait_exit(120s);
            EXPECT_TRUE(st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == NOT_WRITTEN) << st;
            EXPECT_TRUE(runs_anew(folder, pid)) << "the copy that was ended runs again";
            EXPECT_EQ(read_file(folder / "licenses/README.txt").value_or(""),
                      "the earlier version's");
            EXPECT_TRUE(read_file(folder / record) == new_record + "old-only.txt\r\n");
            EXPECT_EQ(run_values_of(folder), run_names);
            EXPECT_EQ(command_argv(
                          shared_wine()->registry_value(entry_key_of(folder), "UninstallString")),
                      std::vector<std::string>{(folder / "uninstall.exe").string()});
            EXPECT_FALSE(fs::exists(backup));
            EXPECT_FALSE(fs::exists(folder / "brivatag-finish.exe"));
            // The held file stays where it was held (the next install or the uninstall takes it).
            for (const auto& [name, bytes] : snapshot(stage))
                EXPECT_TRUE(fs::path(held).string().rfind(name, 0) == 0) << name;
            holder.stop();
            ASSERT_TRUE(uninstall(folder));
            EXPECT_EQ(beside_store_files(folder), "");
            continue;
        }
        ::kill(update.pid(), SIGKILL);
        update.wait_exit(30s);
        holder.stop();
        ASSERT_FALSE(fs::exists(folder / c.missing)) << "killed where planned";
        EXPECT_TRUE(run_values_of(folder).empty()) << "the Run value names no half a program";

        if (c.next == Next::Uninstall || c.next == Next::UninstallerInFolder) {
            const auto argv =
                c.next == Next::Uninstall
                    ? command_argv(shared_wine()->registry_value(entry_key_of(folder),
                                                                 "QuietUninstallString"))
                    : std::vector<std::string>{(folder / "uninstall.exe").string(), "/S"};
            ASSERT_FALSE(argv.empty());
            ASSERT_TRUE(fs::exists(argv[0])) << argv[0];
            shared_wine()->start(argv).wait_exit(60s);
            EXPECT_TRUE(wait_until([&] { return entries_of(folder) == 0; }, 60s));
            std::string left;
            EXPECT_TRUE(
                wait_until([&] { return (left = beside_store_files(folder)).empty(); }, 60s))
                << "left: " << left;
            for (const auto& [name, command] : run_values())
                EXPECT_EQ(lower(command).find(lower(win(folder))), std::string::npos) << name;
            EXPECT_TRUE(running_from(folder).empty());
            continue;
        }
        if (c.next == Next::Logon) {
            const auto argv = command_argv(run_values().at(run_names[0]));
            ASSERT_FALSE(argv.empty());
            shared_wine()->start(argv).wait_exit(60s);
        } else {
            ASSERT_EQ(setup_into(folder, {"/S"}, &said), INSTALLED) << said;
        }
        // The program runs from its folder and reads its data there.
        EXPECT_TRUE(runs_anew(folder, pid));
        EXPECT_TRUE(wait_until([&] { return requests() > asked; }, 60s));
        EXPECT_TRUE(wait_until(
            [&] {
                return !fs::exists(stage) && !fs::exists(backup) &&
                       !fs::exists(folder / "brivatag-finish.exe");
            },
            30s));
        EXPECT_TRUE(read_file(folder / record) == new_record) << "the record is the new install's";
        EXPECT_EQ(read_file(folder / "licenses/README.txt").value_or(""), readme);
        EXPECT_FALSE(fs::exists(folder / "old-only.txt"));
        EXPECT_EQ(run_values_of(folder), run_names) << "the Run value names the program again";
        EXPECT_EQ(
            command_argv(shared_wine()->registry_value(entry_key_of(folder), "UninstallString")),
            std::vector<std::string>{(folder / "uninstall.exe").string()});

        // And what follows works as after any install.
        EXPECT_EQ(setup_into(folder, {"/S"}, &said), INSTALLED) << said;
        ASSERT_TRUE(uninstall(folder));
        EXPECT_EQ(beside_store_files(folder), "");
    }
}

}  // namespace
}  // namespace brivatag

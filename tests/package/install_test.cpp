// The Debian package as a store's IT meets it: built from this build folder, installed on this
// machine with store defaults in /etc/brivatag/, started by its logon autostart entry for users
// with fresh data folders, and removed. It changes the system, so it needs root (or sudo without
// a password); a brivatag package already installed and any /etc/brivatag/ are left as found.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "generated/version.h"
#include "tests/support/files.h"
#include "tests/support/x_session.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path STORE = "/etc/brivatag";
const fs::path AUTOSTART = "/etc/xdg/autostart/brivatag.desktop";
const std::string CODE = "7891000100103";

struct Outcome {
    int status = -1;  // as from waitpid; -1 when it did not end in time
    std::string output;
    bool ok() const { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// Runs a command to its end with both output streams kept for the failure message.
Outcome run(const std::vector<std::string>& argv, const fs::path& log_stem) {
    const std::string out = log_stem.string() + ".out", err = log_stem.string() + ".err";
    ChildProcess p(argv, {}, out, err);
    Outcome o;
    o.status = p.wait_exit(600s);
    o.output = read_file(out).value_or("") + read_file(err).value_or("");
    return o;
}

std::vector<std::string> as_root(std::vector<std::string> argv) {
    if (geteuid() != 0) argv.insert(argv.begin(), {"sudo", "-n"});
    return argv;
}

bool package_installed() {
    return run_capture({"dpkg-query", "-W", "-f=${db:Status-Abbrev}", "brivatag"}).rfind("ii", 0) ==
           0;
}

// The command of the autostart entry's Exec key, split into words. Ours has no quoting and no
// field codes; anything else fails here rather than being run half-understood.
std::vector<std::string> exec_words(const std::string& desktop_entry) {
    std::istringstream in(desktop_entry);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) != 0) continue;
        const std::string cmd = line.substr(5);
        if (cmd.find_first_of("\"'\\%`$") != std::string::npos) return {};
        std::istringstream words(cmd);
        std::vector<std::string> out;
        for (std::string w; words >> w;) out.push_back(w);
        return out;
    }
    return {};
}

class DebianPackage : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* asked = std::getenv("BRIVATAG_PACKAGE_TEST");
        if (!asked || std::string(asked) != "1")
            GTEST_SKIP()
                << "installs a package on this machine: set BRIVATAG_PACKAGE_TEST=1 to run it";
        if (geteuid() != 0 && run_capture({"sudo", "-n", "echo", "yes"}) != "yes\n")
            GTEST_SKIP() << "installing a package needs root or sudo without a password";
        if (package_installed())
            GTEST_SKIP() << "a brivatag package is installed here: the test leaves it alone";
        work = fs::temp_directory_path() / ("brivatag-package-" + std::to_string(getpid()));
        fs::remove_all(work);
        fs::create_directories(work / "logs");
        // The machine's own store defaults step aside for the test and come back after it.
        if (fs::exists(STORE)) {
            saved_store = STORE.string() + ".saved-by-test-" + std::to_string(getpid());
            ASSERT_TRUE(run(as_root({"mv", "-T", STORE, saved_store}), log("save")).ok());
        }
        armed = true;
    }

    void TearDown() override {
        if (!armed) return;
        app.stop();
        pos.stop();
        x.reset();
        if (package_installed()) run(as_root({"dpkg", "-r", "brivatag"}), log("cleanup-remove"));
        run(as_root({"rm", "-rf", STORE}), log("cleanup-store"));
        if (!saved_store.empty()) {
            EXPECT_TRUE(run(as_root({"mv", "-T", saved_store, STORE}), log("restore")).ok())
                << "the machine's " << STORE << " is at " << saved_store;
        }
        run(as_root({"rm", "-rf", work}), log("cleanup-work"));
    }

    fs::path log(const std::string& name) const { return work / "logs" / name; }

    // The package of this build; with `version`, the same one as a later commit would number it.
    fs::path build_package(const std::string& version = "") {
        const fs::path out = work / ("package" + version);
        std::vector<std::string> argv{BRIVATAG_CPACK,
                                      "-G",
                                      "DEB",
                                      "-B",
                                      out.string(),
                                      "--config",
                                      BRIVATAG_BINARY_DIR "/CPackConfig.cmake"};
        if (!version.empty()) argv.insert(argv.end(), {"-D", "CPACK_PACKAGE_VERSION=" + version});
        Outcome o = run(argv, log("cpack" + version));
        EXPECT_TRUE(o.ok()) << o.output;
        for (const auto& e : fs::directory_iterator(out))
            if (e.path().extension() == ".deb") return e.path();
        return {};
    }

    static std::string installed_version() {
        return run_capture({"dpkg-query", "-W", "-f=${Version}", "brivatag"});
    }

    // The store's defaults: a service that refuses at once (so the list is used), a list whose
    // product names a photo, and the photo.
    void place_store_defaults() {
        const fs::path staged = work / "store";
        write_file(staged / "config_url.txt", "http://127.0.0.1:9\n");
        write_file(staged / "lista.json",
                   R"({"segundos_popup": 30, "produtos": [{"codbarras": ")" + CODE +
                       R"(", "nome": "Cafe Torrado 500g", "preco": "R$ 17,90",)"
                       R"( "codadd": "7891000055120", "foto": "cafe.png"}]})");
        fs::create_directories(staged / "fotos");
        fs::copy_file(BRIVATAG_SOURCE_DIR "/examples/fotos/cafe.png", staged / "fotos/cafe.png");
        ASSERT_TRUE(run(as_root({"cp", "-R", "-T", staged, STORE}), log("store")).ok());
    }

    // The POS: an xterm whose typed lines land in pos.txt; it gets the focus.
    void start_pos() {
        pos = x->spawn({"xterm", "-geometry", "80x20+20+20", "-e", "sh", "-c",
                        "cat > '" + (work / "pos.txt").string() + "'"});
        ASSERT_TRUE(wait_until([&] { return fs::exists(work / "pos.txt"); }, 20s));
        std::string id = chomp(x->run({"xdotool", "search", "--sync", "--pid",
                                       std::to_string(pos.pid()), "--class", "xterm"}));
        id = id.substr(0, id.find('\n'));
        ASSERT_FALSE(id.empty());
        ASSERT_TRUE(wait_until(
            [&] {
                x->run({"xdotool", "windowactivate", id});
                return wait_until(
                    [&] {
                        return chomp(x->run({"xdotool", "getactivewindow"})) == id;
                    },
                    500ms);
            },
            20s));
    }

    bool panel_visible() {
        return !chomp(x->run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}))
                    .empty();
    }

    fs::path work;
    std::string saved_store;
    bool armed = false;
    std::unique_ptr<XSession> x;
    ChildProcess pos, app;
};

TEST_F(DebianPackage, InstallsStartsAtLogonWithASeededUserFolderAndRemovesCleanly) {
    const fs::path deb = build_package();
    ASSERT_FALSE(deb.empty());

    // The program with its fonts beside it, the session starter and the autostart entry; nothing
    // of the store's own.
    const std::string contents = run_capture({"dpkg-deb", "--contents", deb.string()});
    for (const char* f :
         {"./usr/lib/brivatag/brivatag", "./usr/lib/brivatag/fonts/BrivaTagText.ttf",
          "./usr/lib/brivatag/fonts/BrivaTagSemi.ttf", "./usr/lib/brivatag/fonts/BrivaTagBlack.ttf",
          "./usr/bin/brivatag -> ../lib/brivatag/brivatag", "./usr/bin/brivatag-session",
          "./etc/xdg/autostart/brivatag.desktop"})
        EXPECT_NE(contents.find(f), std::string::npos) << f << " is not in\n" << contents;
    EXPECT_EQ(contents.find("./etc/brivatag"), std::string::npos) << contents;

    ASSERT_NO_FATAL_FAILURE(place_store_defaults());
    Outcome installed = run(as_root({"dpkg", "-i", deb.string()}), log("install"));
    ASSERT_TRUE(installed.ok()) << installed.output;
    ASSERT_TRUE(package_installed());

    const std::vector<std::string> command = exec_words(read_file(AUTOSTART).value_or(""));
    ASSERT_FALSE(command.empty()) << read_file(AUTOSTART).value_or("");

    // A user logs on for the first time: no data folder yet (and a blank in the path).
    const fs::path home = work / "home a";
    const fs::path data = home / ".local/share/brivatag";
    fs::create_directories(home);
    x = std::make_unique<XSession>(true);
    ASSERT_TRUE(x->ok()) << "Xvfb did not start";
    ASSERT_NO_FATAL_FAILURE(start_pos());
    std::vector<std::string> argv{
        "env", "-u", "BA_HOME", "-u", "XDG_DATA_HOME", "HOME=" + home.string()};
    argv.insert(argv.end(), command.begin(), command.end());
    app = x->spawn(argv, {}, "", log("app.err").string());
    ASSERT_TRUE(wait_until(
        [&] {
            x->run({"xdotool", "type", "--delay", "10", CODE});
            x->run({"xdotool", "key", "Return"});
            return wait_until([&] { return panel_visible(); }, 2s);
        },
        60s))
        << read_file(log("app.err")).value_or("");
    EXPECT_NE(read_file(work / "pos.txt").value_or("").find(CODE + "\n"), std::string::npos)
        << "the scan reaches the POS";

    // The installed program runs, on the user's own folder, seeded with the store's files.
    const std::string proc = "/proc/" + std::to_string(app.pid());
    EXPECT_EQ(fs::read_symlink(proc + "/exe"), "/usr/lib/brivatag/brivatag");
    EXPECT_NE(read_file(proc + "/environ")
                  .value_or("")
                  .find(std::string("BA_HOME=") + data.c_str() + '\0'),
              std::string::npos);
    for (const char* f : {"config_url.txt", "lista.json", "fotos/cafe.png"})
        EXPECT_TRUE(read_file(data / f).value_or("") == read_file(STORE / f).value_or(""))
            << f << " differs";
    app.stop();

    // IT changes the address and a photo and adds one; the user's folder has a photo of its own.
    // At the next logon (no display here: the starter does its part, the program ends at once)
    // the store's files replace the user's copies, and what the store lacks stays.
    const fs::path staged = work / "store-changed";
    write_file(staged / "config_url.txt", "http://127.0.0.1:10\n");
    write_file(staged / "fotos/cafe.png", "a new photo");
    write_file(staged / "fotos/new/leite.png", "another photo");
    ASSERT_TRUE(run(as_root({"cp", "-R", "-T", staged, STORE}), log("store-changed")).ok());
    write_file(data / "fotos/own.png", "the user's own");
    const std::string cache = read_file(data / "config_cache.json").value_or("");
    std::vector<std::string> again{"env",
                                   "-u",
                                   "BA_HOME",
                                   "-u",
                                   "XDG_DATA_HOME",
                                   "-u",
                                   "DISPLAY",
                                   "QT_QPA_PLATFORM=xcb",
                                   "HOME=" + home.string()};
    again.insert(again.end(), command.begin(), command.end());
    Outcome next_logon = run(again, log("user-a-again"));
    EXPECT_NE(next_logon.output.find("display"), std::string::npos) << next_logon.output;
    EXPECT_EQ(next_logon.output.find("brivatag-session"), std::string::npos) << next_logon.output;
    EXPECT_EQ(read_file(data / "config_url.txt").value_or(""), "http://127.0.0.1:10\n");
    EXPECT_EQ(read_file(data / "fotos/cafe.png").value_or(""), "a new photo");
    EXPECT_EQ(read_file(data / "fotos/new/leite.png").value_or(""), "another photo");
    EXPECT_EQ(read_file(data / "fotos/own.png").value_or(""), "the user's own");
    EXPECT_EQ(read_file(data / "lista.json").value_or(""),
              read_file(STORE / "lista.json").value_or(""));
    EXPECT_EQ(read_file(data / "config_cache.json").value_or(""), cache);
    for (const auto& e : fs::recursive_directory_iterator(data))
        EXPECT_EQ(e.path().filename().string().find(".bringing."), std::string::npos) << e.path();

    // Another user, with XDG_DATA_HOME, a list of their own and a photo the store lacks: the
    // store's list replaces theirs, their photo stays. No display here: the program ends at once
    // after the starter has done its part.
    const fs::path own = work / "home b data/brivatag";
    write_file(own / "lista.json", R"({"produtos": []})");
    write_file(own / "fotos/own.png", "the user's own photo");
    std::vector<std::string> argv_b{"env",
                                    "-u",
                                    "BA_HOME",
                                    "-u",
                                    "DISPLAY",
                                    "QT_QPA_PLATFORM=xcb",
                                    "HOME=" + (work / "home b").string(),
                                    "XDG_DATA_HOME=" + (work / "home b data").string()};
    argv_b.insert(argv_b.end(), command.begin(), command.end());
    Outcome b = run(argv_b, log("user-b"));
    EXPECT_NE(b.output.find("display"), std::string::npos) << b.output;
    EXPECT_EQ(read_file(own / "lista.json").value_or(""),
              read_file(STORE / "lista.json").value_or(""));
    EXPECT_TRUE(read_file(own / "fotos/cafe.png").value_or("") ==
                read_file(STORE / "fotos/cafe.png").value_or(""));
    EXPECT_TRUE(read_file(own / "fotos/own.png").value_or("") == "the user's own photo")
        << "a photo the store lacks is gone";
    EXPECT_EQ(read_file(own / "config_url.txt").value_or(""),
              read_file(STORE / "config_url.txt").value_or(""));
    EXPECT_FALSE(fs::exists(work / "home b/.local/share/brivatag"));

    // The package of a later commit upgrades this one in place with apt-get, as IT would.
    const std::string version = BRIVATAG_VERSION;
    ASSERT_EQ(installed_version(), version);
    const std::string later = version.substr(0, version.rfind('.') + 1) +
                              std::to_string(std::stoi(version.substr(version.rfind('.') + 1)) + 1);
    const fs::path newer = build_package(later);
    ASSERT_FALSE(newer.empty());
    Outcome upgraded = run(as_root({"env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "install",
                                    "-y", newer.string()}),
                           log("upgrade"));
    ASSERT_TRUE(upgraded.ok()) << upgraded.output;
    EXPECT_EQ(installed_version(), later) << upgraded.output;
    EXPECT_NE(upgraded.output.find("over (" + version + ")"), std::string::npos) << upgraded.output;

    // Removal takes the program and the autostart entry, and leaves the users' and the store's
    // files.
    Outcome removed = run(as_root({"dpkg", "-r", "brivatag"}), log("remove"));
    ASSERT_TRUE(removed.ok()) << removed.output;
    EXPECT_FALSE(package_installed());
    // Configuration files left behind would show as "rc".
    const std::string status =
        chomp(run_capture({"dpkg-query", "-W", "-f=${db:Status-Abbrev}", "brivatag"}));
    EXPECT_TRUE(status.empty() || status == "un") << status;
    for (const char* gone : {"/usr/lib/brivatag", "/usr/bin/brivatag", "/usr/bin/brivatag-session",
                             "/etc/xdg/autostart/brivatag.desktop"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(gone))) << gone;
    EXPECT_TRUE(fs::exists(data / "lista.json"));
    EXPECT_TRUE(fs::exists(data / "fotos/cafe.png"));
    EXPECT_TRUE(fs::exists(own / "lista.json"));
    EXPECT_TRUE(fs::exists(STORE / "lista.json"));
}

}  // namespace
}  // namespace brivatag

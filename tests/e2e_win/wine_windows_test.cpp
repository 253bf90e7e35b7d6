// The Windows program as Windows itself sees it, under wine: the resources Explorer reads, the
// signatures, scaled displays, a program folder and a user profile with accented letters, the
// brand fonts in the running program, the toolkit's own options and a toolkit that cannot start.
// scripts/run-windows-tests.sh builds the program, its installer and the probes, then runs this.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "check/check.h"
#include "panel/geometry.h"
#include "tests/cloud/cloud_support.h"
#include "tests/e2e_win/wine_environment.h"
#include "tests/support/files.h"
#include "tests/support/panel_probe.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path DIST = windows_dist() / "brivatag";
const fs::path PROGRAM = DIST / "brivatag.exe";
const fs::path SETUP = windows_dist() / "brivatag-setup.exe";
const fs::path PROBE = test_pos().parent_path() / "brivatag_resource_probe.exe";

// One product with a photo, a message, a price and a companion: every row of the card.
const std::string LIST =
    R"({"segundos_popup": 6, "produtos": [{"codbarras": "7891234567895", "nome": "Cafe Torrado",)"
    R"( "preco": "R$ 4,99", "mensagem": "Leve o filtro", "codadd": "789100",)"
    R"( "foto": "listras.png"}]})";

// One-pixel black and white columns: drawn pixel for pixel they alternate all along a row; any
// stretching (or blurring) of the photo breaks the alternation.
void write_striped_photo(const fs::path& file) {
    QImage img(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(img.save(QString::fromStdString(file.string()), "PNG"));
}

// The longest run, in any row of `area`, of pixels that alternate between black and white.
int longest_alternation(const Picture& pic, const WindowGeometry& area) {
    int best = 0;
    for (int y = area.y; y < area.y + area.h; ++y) {
        int run = 0;
        for (int x = area.x; x < area.x + area.w; ++x) {
            const unsigned long c = pic.at(x, y), before = x > area.x ? pic.at(x - 1, y) : c;
            const bool stripe = c == 0x000000 || c == 0xffffff;
            run = stripe && before != c ? run + 1 : (stripe ? 1 : 0);
            best = std::max(best, run);
        }
    }
    return best;
}

// Light grey text on the ink ground (the code line is MUTED on INK) within `area`.
int grey_text_pixels(const Picture& pic, const WindowGeometry& area) {
    int n = 0;
    for (int y = area.y; y < area.y + area.h; ++y)
        for (int x = area.x; x < area.x + area.w; ++x) {
            const unsigned long c = pic.at(x, y);
            const int r = c >> 16 & 0xff, g = c >> 8 & 0xff, b = c & 0xff;
            n += r > 90 && std::abs(r - g) < 24 && std::abs(g - b) < 24;
        }
    return n;
}

// Wine takes file and user names in the locale's character set: UTF-8 for accents. Set while
// the program starts, before the shared session does, so that wine and every program under it
// inherit it.
[[maybe_unused]] const bool UTF8_NAMES = setenv("LC_ALL", "C.UTF-8", 1) == 0;

class WindowsProgram : public SharedWineTest {
  protected:
    void SetUp() override {
        SharedWineTest::SetUp();
        if (stopped()) return;
        ASSERT_TRUE(fs::exists(PROGRAM)) << PROGRAM << ": scripts/build-windows.sh makes it";
        dir = fresh_program_folder("brivatag-wine-windows-", counter++);
    }
    void TearDown() override {
        app.stop();
        fs::remove_all(dir);
    }

    XSession& x() { return shared_wine()->x(); }

    // A data folder with the list, its photo, and a service address on which nothing listens.
    void write_data(const fs::path& data) {
        write_file(data / "lista.json", LIST);
        write_file(data / "config_url.txt", "http://127.0.0.1:" + std::to_string(closed_port()));
        ASSERT_NO_FATAL_FAILURE(write_striped_photo(data / "fotos" / "listras.png"));
    }

    void start(const fs::path& exe, std::vector<std::string> args,
               std::map<std::string, std::string> env = {}) {
        args.insert(args.begin(), exe.string());
        app = shared_wine()->start(args, env, (dir / "stderr.txt").string());
        ASSERT_TRUE(app.running());
    }
    int exit_code(std::chrono::seconds limit = 90s) {
        const int st = app.wait_exit(limit);
        return st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

    // The panel once it has slid in whole and stopped (at `rest_x`, unless that is -1).
    WindowGeometry panel_at_rest(int rest_x = -1) {
        std::string id;
        if (!wait_until(
                [&] {
                    id = chomp(
                        x().run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}));
                    id = id.substr(0, id.find('\n'));
                    return !id.empty();
                },
                60s))
            return {};
        WindowGeometry g;
        wait_until(
            [&] {
                const WindowGeometry before = window_geometry(x(), id);
                std::this_thread::sleep_for(300ms);
                g = window_geometry(x(), id);
                const bool on_screen = g.w > 0 && g.x + g.w <= 1920;
                return on_screen && g.x == before.x && (rest_x < 0 || std::abs(g.x - rest_x) <= 1);
            },
            10s);
        return g;
    }

    Picture screenshot() {
        Picture pic;
        EXPECT_TRUE(take_screenshot(x(), (dir / "shot.ppm").string(), pic));
        return pic;
    }

    fs::path dir;
    ChildProcess app;
    static inline int counter = 0;
};

// What the probe (a Windows program) reads of an executable's resources, as key=value lines;
// the icons as a set of "WxH bits hash".
struct Resources {
    std::map<std::string, std::string> values;
    std::set<std::string> icons;
};

Resources read_resources(const fs::path& exe) {
    Resources r;
    std::istringstream in(shared_wine()->run({PROBE.string(), WineSession::windows_path(exe)}));
    for (std::string line; std::getline(in, line);) {
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = chomp(line.substr(eq + 1));
        if (key == "icon")
            r.icons.insert(value);
        else
            r.values[key] = value;
    }
    return r;
}

std::set<int> icon_sizes(const Resources& r) {
    std::set<int> sizes;
    for (const auto& icon : r.icons) sizes.insert(std::atoi(icon.c_str()));
    return sizes;
}

TEST_F(WindowsProgram, TheProgramAndItsInstallerCarryVersionIconAndManifest) {
    ASSERT_TRUE(fs::exists(PROBE)) << PROBE << ": scripts/run-windows-tests.sh builds it";
    const Resources program = read_resources(PROGRAM);
    const std::string version = BRIVATAG_VERSION;
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"ProductName", "Brivatag"},
        {"FileDescription", "Brivatag"},
        {"FileVersion", version},
        {"ProductVersion", version},
        {"OriginalFilename", "brivatag.exe"}};
    for (const auto& [key, value] : texts) EXPECT_EQ(program.values.at(key), value) << key;
    // The four numbers Explorer shows start with the project's version.
    EXPECT_EQ(program.values.at("fixed").rfind(version + ".", 0), 0u) << program.values.at("fixed");
    EXPECT_EQ(icon_sizes(program), (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
    EXPECT_EQ(program.values.at("icon_group"), "IDI_ICON1") << "the name the toolkit looks for";
    const std::string manifest = program.values.at("manifest");
    for (const char* entry : {R"(level="asInvoker")", "PerMonitorV2", ">true/pm<",
                              "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"})
        EXPECT_NE(manifest.find(entry), std::string::npos) << entry << " in " << manifest;

    // The installer shows the very same images.
    const Resources setup = read_resources(SETUP);
    EXPECT_EQ(setup.icons, program.icons);
    EXPECT_EQ(setup.values.at("ProductVersion"), version);
}

// With a certificate (scripts/run-windows-tests.sh makes a throwaway one and names it in
// BRIVATAG_SIGN_CERT), every executable that the build signs carries a valid signature.
std::string signature_problem(const fs::path& exe) {
    const char* cert = std::getenv("BRIVATAG_SIGN_CERT");
    const fs::path log =
        fs::temp_directory_path() / ("brivatag-verify-" + std::to_string(getpid()));
    const std::string cmd = "osslsigncode verify -CAfile '" + std::string(cert) + "' -in '" +
                            exe.string() + "' >'" + log.string() + "' 2>&1";
    const int rc = std::system(cmd.c_str());
    std::string out = read_file(log).value_or("");
    fs::remove(log);
    return rc == 0 ? "" : out;
}

bool signing_tested() {
    const char* cert = std::getenv("BRIVATAG_SIGN_CERT");
    return cert && *cert;
}

TEST_F(WindowsProgram, TheProgramAndTheInstallersAreSigned) {
    if (!signing_tested()) GTEST_SKIP() << "BRIVATAG_SIGN_CERT is not set: an unsigned build";
    for (const fs::path& exe : {PROGRAM, SETUP, windows_dist() / "brivatag.msi"})
        EXPECT_EQ(signature_problem(exe), "") << exe;
}

// The display at 150 % and 200 %, as wine takes it from LogPixels: the toolkit works in panel
// pixels, so the panel gets the share of the screen that the geometry gives for the smaller
// screen of panel pixels, and everything on it is drawn with the screen's pixels.
class ScaledDisplay : public WindowsProgram, public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        WindowsProgram::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        ASSERT_TRUE(set_dpi(GetParam()));
    }
    void TearDown() override {
        WindowsProgram::TearDown();
        if (session_up()) set_dpi(96);
    }
    static bool set_dpi(int dpi) {
        int code = -1;
        for (const char* key :
             {R"(HKCU\Control Panel\Desktop)",
              R"(HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts)"})
            shared_wine()->run({"reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d",
                                std::to_string(dpi), "/f"},
                               &code);
        // Wine reads it when its server starts.
        return code == 0 && shared_wine()->restart_server();
    }
};

TEST_P(ScaledDisplay, ThePanelKeepsItsShareTheWholeAddButtonAndASharpPhoto) {
    const double scale = GetParam() / 96.0;
    ASSERT_NO_FATAL_FAILURE(write_data(dir / "data"));
    const Geometry g = compute_geometry(static_cast<int>(std::lround(1920 / scale)),
                                        static_cast<int>(std::lround(1080 / scale)), 0, 0);
    const auto px = [scale](int v) { return static_cast<int>(std::lround(v * scale)); };
    ASSERT_NO_FATAL_FAILURE(
        start(PROGRAM, {"--demo"}, {{"BA_HOME", WineSession::windows_path(dir / "data")}}));
    const WindowGeometry panel = panel_at_rest(px(g.x_final));
    ASSERT_GT(panel.w, 0) << "no panel; the program's error output: "
                          << read_file(dir / "stderr.txt").value_or("");
    EXPECT_NEAR(panel.x, px(g.x_final), 1);
    EXPECT_NEAR(panel.y, px(g.y), 1);
    EXPECT_NEAR(panel.w, px(g.W), 1);
    EXPECT_NEAR(panel.h, px(g.H), 1);
    EXPECT_NEAR(1920 - (panel.x + panel.w), px(g.margin), 2) << "at the right edge";

    std::this_thread::sleep_for(500ms);  // the card's first paint
    const Picture pic = screenshot();
    const WindowGeometry column = card_column(panel, scale);
    RedBand band;
    ASSERT_TRUE(find_add_band(pic, panel, scale, band)) << "no add button";
    // Whole: its 12-px insets around a line of text, and ending above the column's end with
    // the code line still below it.
    EXPECT_GE(band.bottom - band.top + 1, px(12 + 12 + 10));
    const WindowGeometry below{column.x, band.bottom + 1, column.w,
                               column.y + column.h - band.bottom - 1};
    ASSERT_GT(below.h, 0) << "the button runs to the column's end";
    EXPECT_GT(grey_text_pixels(pic, below), 20) << "no code line under the button";
    // The 240-px photo drawn pixel for pixel: its stripes alternate across its whole width. At
    // 200 % the screen is 960 x 540 to the card, whose rows then leave the photo less height than
    // it needs: the photo gives up every other pixel first, which no stripe pattern survives.
    if (GetParam() < 192) {
        EXPECT_GE(longest_alternation(pic, column), 230) << "the photo is stretched";
    }
    EXPECT_EQ(exit_code(), 0);
}

INSTANTIATE_TEST_SUITE_P(LogPixels, ScaledDisplay, ::testing::Values(144, 192),
                         [](const auto& p) { return "dpi" + std::to_string(p.param); });

// The program folder where a store may well put it, in a path with accented letters, used as
// the data folder: the demo card with its photo, the cache written there, and --check naming it.
TEST_F(WindowsProgram, RunsFromAFolderWithAccentedLetters) {
    const fs::path folder = shared_wine()->prefix() / "drive_c" / "Lojas" / "São João" / "Brivatag";
    fs::remove_all(folder.parent_path().parent_path());
    fs::create_directories(folder);
    fs::copy(DIST, folder, fs::copy_options::recursive);
    ASSERT_NO_FATAL_FAILURE(write_data(folder));
    ConfigServer server;
    ASSERT_TRUE(server.ok());
    Route r;
    r.body = LIST;
    server.set_routes({{"", r}});
    write_file(folder / "config_url.txt", server.base() + "\n");

    ASSERT_NO_FATAL_FAILURE(start(folder / "brivatag.exe", {"--demo"}));
    const WindowGeometry panel = panel_at_rest();
    ASSERT_GT(panel.w, 0) << "no panel; the program's error output: "
                          << read_file(dir / "stderr.txt").value_or("");
    std::this_thread::sleep_for(500ms);
    EXPECT_GE(longest_alternation(screenshot(), card_column(panel, 1.0)), 230) << "no photo";
    EXPECT_EQ(exit_code(), 0);
    EXPECT_EQ(read_file(folder / "config_cache.json").value_or("").empty(), false)
        << "no cache written";

    const fs::path report = dir / "check.txt";
    ChildProcess check = x().spawn({"wine", (folder / "brivatag.exe").string(), "--check"}, {},
                                   report.string(), (dir / "stderr.txt").string());
    const int st = check.wait_exit(120s);
    ASSERT_TRUE(st >= 0 && WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), CHECK_CLEAN) << read_file(report).value_or("");
    EXPECT_NE(read_file(report).value_or("").find(R"(C:\Lojas\São João\Brivatag)"),
              std::string::npos)
        << read_file(report).value_or("");
}

// The running program draws its labels with the brand fonts from its own fonts folder: wine's
// font channel tells which face each font the toolkit asks for resolved to.
TEST_F(WindowsProgram, TheRunningProgramsLabelsUseTheBrandFamilies) {
    ASSERT_NO_FATAL_FAILURE(write_data(dir / "data"));
    ASSERT_NO_FATAL_FAILURE(
        start(PROGRAM, {"--demo"},
              {{"BA_HOME", WineSession::windows_path(dir / "data")}, {"WINEDEBUG", "-all,+font"}}));
    ASSERT_GT(panel_at_rest().w, 0);
    EXPECT_EQ(exit_code(), 0);
    const std::string trace = read_file(dir / "stderr.txt").value_or("");
    for (const char* family : {"BrivaTag Black", "BrivaTag Semi", "BrivaTag Text"}) {
        SCOPED_TRACE(family);
        bool chosen = false;
        std::istringstream in(trace);
        for (std::string line; std::getline(in, line) && !chosen;)
            chosen =
                line.find("Chosen") != std::string::npos && line.find(family) != std::string::npos;
        EXPECT_TRUE(chosen) << "never resolved";
    }
}

// An option the program does not know, the toolkit's own among them (-reverse, -stylesheet,
// which would change the card behind the store's back) and the spellings an IT person tries
// (/check, -check, --CHECK, /?), is refused before anything starts: one line naming the known
// options, exit code 2, no window. The demo alone still shows its card.
TEST_F(WindowsProgram, OptionsTheProgramDoesNotKnowAreRefusedBeforeAnyWindow) {
    ASSERT_NO_FATAL_FAILURE(write_data(dir / "data"));
    write_file(dir / "green.qss", "* { background: #00ff00; color: #00ff00; }\n");
    const std::string qss = WineSession::windows_path(dir / "green.qss");
    const std::vector<std::vector<std::string>> rows = {
        {"-reverse"}, {"-stylesheet", qss}, {"-stylesheet=" + qss},
        {"/check"},   {"-check"},           {"--CHECK"},
        {"/?"}};
    for (const auto& options : rows) {
        SCOPED_TRACE(options[0]);
        std::vector<std::string> argv{PROGRAM.string(), "--demo"};
        argv.insert(argv.end(), options.begin(), options.end());
        app = shared_wine()->start(argv, {{"BA_HOME", WineSession::windows_path(dir / "data")}},
                                   (dir / "stderr.txt").string());
        EXPECT_EQ(exit_code(), 2);
        const std::string said = read_file(dir / "stderr.txt").value_or("");
        EXPECT_NE(said.find("unknown option"), std::string::npos) << said;
        EXPECT_NE(said.find("--check"), std::string::npos) << said;
        EXPECT_EQ(chomp(x().run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"})),
                  "");
    }
    ASSERT_NO_FATAL_FAILURE(
        start(PROGRAM, {"--demo"}, {{"BA_HOME", WineSession::windows_path(dir / "data")}}));
    EXPECT_GT(panel_at_rest().w, 0);
    EXPECT_EQ(exit_code(), 0);
}

// A program folder without its window-system plugin: the one line says what failed, in the
// toolkit's own words, instead of blaming a display, and the program ends at once, with no
// message box of the toolkit's waiting for a click.
TEST_F(WindowsProgram, AToolkitThatCannotStartSaysWhatFailed) {
    const fs::path folder = dir / "broken";
    fs::copy(DIST, folder, fs::copy_options::recursive);
    // The toolkit looks for its plugins in the program's folder only, never in the kit it was
    // built from. Naming a platform that no folder holds would not do: the toolkit falls back on
    // its default, the folder's plugin, and starts.
    fs::remove_all(folder / "platforms");
    ASSERT_NO_FATAL_FAILURE(start(folder / "brivatag.exe", {}));
    EXPECT_EQ(exit_code(), 1);
    // Wine's own launcher may add lines of its own; the program's is the one that starts so.
    std::vector<std::string> ours;
    std::istringstream in(read_file(dir / "stderr.txt").value_or(""));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("brivatag: ", 0) == 0) ours.push_back(line);
    ASSERT_EQ(ours.size(), 1u) << read_file(dir / "stderr.txt").value_or("");
    EXPECT_NE(ours[0].find("platform plugin"), std::string::npos) << ours[0];
    EXPECT_EQ(ours[0].find("DISPLAY"), std::string::npos) << ours[0];
}

// The installer for a user whose name, and so profile folder, holds an accent: a wine prefix of
// its own, made for that user. The installed uninstaller shows the program's icon and, with a
// certificate, is signed.
TEST(WineAccentedUser, InstallsRunsAndUninstallsUnderTheirProfile) {
    if (const std::string why = wine_skip_reason(); !why.empty()) GTEST_SKIP() << why;
    ASSERT_TRUE(fs::exists(SETUP)) << SETUP << ": scripts/build-windows.sh makes it";
    const Resources program = read_resources(PROGRAM);
    std::map<std::string, std::string> saved;
    for (const char* v : {"USER", "WINEPREFIX", "DISPLAY"})
        saved[v] = std::getenv(v) ? std::getenv(v) : "";
    setenv("USER", "joão", 1);  // the name of the profile folder that wine makes
    {
        WineSession user;
        ASSERT_TRUE(user.ok()) << user.error();
        const fs::path home = user.prefix() / "drive_c/users/joão/AppData/Local/Programs/Brivatag";
        ChildProcess setup = user.start({SETUP.string(), "/S"});
        const int st = setup.wait_exit(180s);
        ASSERT_TRUE(st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0);
        EXPECT_TRUE(fs::exists(home / "brivatag.exe"));
        EXPECT_TRUE(wait_until([&] { return user.processes("brivatag.exe").size() == 1; }, 60s))
            << "the program did not start from there";
        EXPECT_TRUE(wait_until([&] { return fs::exists(home / "brivatag.lock"); }, 30s));
        ASSERT_TRUE(fs::exists(home / "uninstall.exe"));
        std::istringstream in(
            user.run({PROBE.string(), WineSession::windows_path(home / "uninstall.exe")}));
        std::set<std::string> icons;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("icon=", 0) == 0) icons.insert(chomp(line.substr(5)));
        EXPECT_EQ(icons, program.icons) << "the uninstaller shows the program's icon";
        if (signing_tested()) {
            EXPECT_EQ(signature_problem(home / "uninstall.exe"), "");
        }

        ChildProcess uninstall = user.start({(home / "uninstall.exe").string(), "/S"});
        uninstall.wait_exit(180s);
        EXPECT_TRUE(wait_until(
            [&] {
                return !fs::exists(home / "brivatag.exe") && user.processes("brivatag.exe").empty();
            },
            60s));
    }
    for (const auto& [k, v] : saved)
        if (v.empty())
            unsetenv(k.c_str());
        else
            setenv(k.c_str(), v.c_str(), 1);
}

}  // namespace
}  // namespace brivatag

// The program in a Wayland session, where no program may watch the whole keyboard: without an X11
// display it says so in its one line and how to pick an X11 session; through XWayland it runs,
// and --check warns that it sees only the keys typed into X11 programs.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

using namespace std::chrono_literals;

const std::string PROGRAM = BRIVATAG_BINARY_DIR "/app/brivatag";
const std::string HOWTO = "then the gear button and \"GNOME on Xorg\"";

TEST(Wayland, TheProgramSaysWhatItNeedsAndCheckWarns) {
    struct Row {
        const char* name;
        std::vector<std::string> session;  // the environment of the session, besides BA_HOME
        std::string option;
        int exit_code;
        std::string out_line, err_line;  // found in the standard output and error ("" for none)
    };
    // A display that no server serves: --check opens none, and the ones that start end first.
    const std::string xwayland = "DISPLAY=:987";
    const std::vector<Row> rows = {
        {"Wayland alone: no start",
         {"WAYLAND_DISPLAY=wayland-0"},
         "",
         1,
         "",
         "brivatag: this is a Wayland session, where no program may watch the whole keyboard: "
         "Brivatag needs an X11 (Xorg) session; log off, pick the user at the login screen, " +
             HOWTO},
        {"the demo too", {"WAYLAND_DISPLAY=wayland-0"}, "--demo", 1, "", "Wayland session"},
        {"the session type alone says Wayland",
         {"XDG_SESSION_TYPE=wayland"},
         "",
         1,
         "",
         "needs an X11 (Xorg) session"},
        {"--check on Wayland alone",
         {"WAYLAND_DISPLAY=wayland-0"},
         "--check",
         2,
         "warning: session: Wayland without an X11 display: the program cannot watch the keyboard "
         "here and does not start; log off",
         ""},
        {"--check through XWayland",
         {"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland", xwayland},
         "--check",
         2,
         "warning: session: Wayland: through XWayland the program sees only the keys typed into "
         "X11 programs, so a scan into any other window shows nothing; log off",
         ""},
        {"--check in an X11 session: no word of Wayland",
         {"XDG_SESSION_TYPE=x11", xwayland},
         "--check",
         2,
         "",
         ""},
    };
    TempDir dir;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        std::vector<std::string> argv = {"env",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "-u",
                                         "XDG_SESSION_TYPE",
                                         "-u",
                                         "QT_QPA_PLATFORM",
                                         "BA_HOME=" + dir.path()};
        argv.insert(argv.end(), r.session.begin(), r.session.end());
        argv.push_back(PROGRAM);
        if (!r.option.empty()) argv.push_back(r.option);
        const std::string out = dir / "out.txt", err = dir / "err.txt";
        ChildProcess p(argv, {}, out, err);
        const int status = p.wait_exit(60s);
        ASSERT_NE(status, -1) << "did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == r.exit_code) << status;
        const std::string output = read_file(out).value_or(""),
                          errors = read_file(err).value_or("");
        if (r.option == "--check") {
            EXPECT_EQ(output.find("Wayland") != std::string::npos, !r.out_line.empty()) << output;
            EXPECT_NE(output.find(r.out_line), std::string::npos) << output;
        } else {
            EXPECT_EQ(output, "");
            EXPECT_NE(errors.find(r.err_line), std::string::npos) << errors;
            EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        }
    }
}

}  // namespace
}  // namespace brivatag

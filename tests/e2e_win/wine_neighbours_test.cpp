// The Windows program beside its neighbours on one keyboard, under wine: another program's slow
// low-level keyboard hook, which delays the delivery of every key far behind its stamp, and a
// second copy of the program from another folder, as a second install leaves it.
// scripts/run-windows-tests.sh builds the program, the POS and the slow hook, then runs this.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e_win/wine_program.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Built beside the POS by the cross build.
const fs::path SLOW_HOOK = test_pos().parent_path() / "brivatag_slow_hook.exe";

class WineNeighbours : public WineProgram {
  protected:
    void TearDown() override {
        hook.stop();
        WineProgram::TearDown();
    }

    // Another program's hook that sleeps `ms` on every key, installed after ours: the system
    // calls it first, so every key reaches ours `ms` later than the one before it did.
    void start_slow_hook(int ms) {
        ASSERT_TRUE(fs::exists(SLOW_HOOK)) << SLOW_HOOK << ": the cross build makes it";
        const fs::path count = dir / "hook.txt";
        fs::remove(count);
        hook = shared_wine()->start(
            {SLOW_HOOK.string(), std::to_string(ms), WineSession::windows_path(count)});
        ASSERT_TRUE(wait_until([&] { return fs::exists(count); }, 60s)) << "the hook is not in";
    }
    long hook_presses() { return std::stol("0" + chomp(read_file(dir / "hook.txt").value_or(""))); }

    // The program's windows on screen that show a card.
    int cards_on_screen() {
        const std::string ids =
            chomp(x().run({"xdotool", "search", "--onlyvisible", "--name", "^Brivatag$"}));
        return ids.empty() ? 0 : 1 + static_cast<int>(std::count(ids.begin(), ids.end(), '\n'));
    }

    ChildProcess hook;
};

// With a neighbour taking 20 ms (and 40 ms) over each key, a 13-digit scan reaches our hook
// hundreds of milliseconds behind its stamps, a key at a time: each scan is still one code and
// shows its card, and the POS still gets every line whole.
TEST_F(WineNeighbours, ASlowHookBesideOursLetsEveryScanShowItsCard) {
    for (const int ms : {20, 40}) {
        SCOPED_TRACE(std::to_string(ms) + " ms a key");
        write_list(false, 1);
        ASSERT_NO_FATAL_FAILURE(start_pos());
        ASSERT_NO_FATAL_FAILURE(start_app());
        ASSERT_NO_FATAL_FAILURE(scan_until_shown());
        ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
        ASSERT_NO_FATAL_FAILURE(start_slow_hook(ms));
        fs::remove(dir / "pos.txt");
        int shown = 0;
        for (int scan_number = 0; scan_number < 3; ++scan_number) {
            const long before = hook_presses();
            scan(CODE);
            // Outside the catalogue a part of the code shows nothing: a card is the whole code.
            if (wait_until([&] { return panel_visible(); }, 15s)) ++shown;
            EXPECT_GE(hook_presses() - before, static_cast<long>(CODE.size()) + 1)
                << "the neighbour's hook did not see the scan";
            ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));
        }
        EXPECT_EQ(shown, 3) << "of 3 scans; the program's error output: "
                            << read_file(dir / "stderr.txt").value_or("");
        EXPECT_EQ(pos_lines(), std::vector<std::string>(3, CODE));
        hook.stop();
        app.stop();
        pos.stop();
    }
}

// A second copy from another folder (a second install, without BA_HOME: its own folder is its
// data folder) ends at start with code 3 and its one line while the first runs, and a scan
// still shows one card; --check from that folder runs all the same and says why.
TEST_F(WineNeighbours, ASecondCopyFromAnotherFolderEndsAtStartAndAddsNoCard) {
    write_list(false, 3);
    ASSERT_NO_FATAL_FAILURE(start_pos());
    ASSERT_NO_FATAL_FAILURE(start_app());
    ASSERT_NO_FATAL_FAILURE(scan_until_shown());
    ASSERT_TRUE(wait_until([&] { return !panel_visible(); }, 15s));

    const fs::path second_folder = dir / "second install";
    fs::copy(PROGRAM.parent_path(), second_folder, fs::copy_options::recursive);
    write_file(second_folder / "lista.json", list_json(false, 3));
    ChildProcess second = shared_wine()->start({(second_folder / "brivatag.exe").string()}, {},
                                               (dir / "second.txt").string());
    const int status = second.wait_exit(90s);
    ASSERT_NE(status, -1) << "the second copy did not end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
    // Wine's own launcher may add lines of its own; the program's is the one that starts so.
    int ours = 0;
    for (const std::string& line : lines_of(read_file(dir / "second.txt").value_or(""))) {
        if (line.rfind("brivatag: ", 0) != 0) continue;
        ++ours;
        EXPECT_NE(line.find("already running in this session"), std::string::npos) << line;
    }
    EXPECT_EQ(ours, 1) << read_file(dir / "second.txt").value_or("");
    EXPECT_TRUE(app.running());

    scan(CODE);
    ASSERT_TRUE(wait_until([&] { return panel_visible(); }, 10s));
    EXPECT_EQ(cards_on_screen(), 1);
    EXPECT_EQ(shared_wine()->processes("brivatag.exe").size(), 1u);

    const fs::path report = dir / "check.txt";
    ChildProcess check = x().spawn({"wine", (second_folder / "brivatag.exe").string(), "--check"},
                                   {}, report.string(), (dir / "check-stderr.txt").string());
    ASSERT_NE(check.wait_exit(120s), -1) << "--check did not end";
    const std::string said = read_file(report).value_or("");
    EXPECT_NE(said.find("session: a Brivatag runs in this session: a start here ends at once"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("running: no Brivatag holds this data folder's lock"), std::string::npos)
        << said;
}

}  // namespace
}  // namespace brivatag

// `brivatag.exe --check` under wine against what the program itself then does: another program
// holds config_cache.json open, and the check says whether the program's fetch can replace it,
// and why not; the program's run that follows writes the cache exactly when the check said it
// could. (Wine keeps no access lists, so a folder whose permissions deny writing cannot be shown
// here; tests/check/report_test.cpp shows it on Linux.)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "check/check.h"
#include "tests/cloud/cloud_support.h"
#include "tests/e2e_win/wine_program.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path HOLDER = test_pos().parent_path() / "brivatag_held_file.exe";
// The cache an earlier fetch left, with a product of its own.
const std::string OLD_CACHE = R"({"produtos": [{"codbarras": "7890000000017", "nome": "antigo"}]})";

class WineCheck : public WineProgram {
  protected:
    // The check's report, and its exit code in `code`.
    std::string check(int& code) {
        const fs::path report = dir / "check.txt";
        ChildProcess p = x().spawn({"wine", PROGRAM.string(), "--check"}, data_env(),
                                   report.string(), (dir / "check-errors.txt").string());
        const int st = p.wait_exit(120s);
        code = st >= 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return read_file(report).value_or("");
    }
    std::map<std::string, std::string> data_env() const {
        return {{"BA_HOME", WineSession::windows_path(dir / "data")}};
    }
    fs::path cache() const { return dir / "data" / "config_cache.json"; }
};

TEST_F(WineCheck, ALockedCacheIsForetoldAndTheProgramFailsToWriteIt) {
    if (stopped()) return;
    ASSERT_TRUE(fs::exists(HOLDER)) << HOLDER << ": the cross build makes it";
    ConfigServer server;
    ASSERT_TRUE(server.ok());
    Route r;
    r.body = list_json(false, 2);
    server.set_routes({{"", r}});
    write_list(false, 2);
    write_file(dir / "data" / "config_url.txt", server.base() + "\n");

    struct Row {
        const char* share;  // how the other program holds the cache: nullptr, not at all
        bool replaced;      // the program's fetch replaces the cache
        std::vector<std::string> report;  // lines the report holds, each in one line
    };
    const std::vector<Row> rows = {
        {"read-write",
         false,
         {"fetch: a document that cannot be cached",
          "warning: config_cache.json: cannot be replaced (another process holds "
          "config_cache.json open and does not let it be replaced",
          "in use: config_cache.json"}},
        {"none",
         false,
         {"fetch: a document that cannot be cached", "config_cache.json: unreadable",
          "in use: lista.json"}},
        {nullptr, true, {"fetch: a document with 1 product", "in use: the service's document"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.share ? row.share : "not held");
        write_file(cache(), OLD_CACHE);
        ChildProcess holder;
        if (row.share) {
            const fs::path ready = dir / "held.txt";
            fs::remove(ready);
            holder = shared_wine()->start({HOLDER.string(), WineSession::windows_path(cache()),
                                           row.share, WineSession::windows_path(ready)});
            ASSERT_TRUE(wait_until([&] { return fs::exists(ready); }, 60s)) << "never held";
        }
        int code = -1;
        const std::string report = check(code);
        for (const std::string& line : row.report) {
            int found = 0;
            for (const std::string& l : lines_of(report))
                found += l.find(line) != std::string::npos;
            EXPECT_EQ(found, 1) << line << "\n" << report;
        }
        EXPECT_EQ(code, row.replaced ? CHECK_CLEAN : CHECK_WARNINGS) << report;

        // The program itself: the demo fetches and caches during its start, then ends.
        app = shared_wine()->start({PROGRAM.string(), "--demo"}, data_env(),
                                   (dir / "stderr.txt").string());
        const int st = app.wait_exit(120s);
        EXPECT_TRUE(st >= 0 && WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
        holder.stop();
        const std::string now = read_file(cache()).value_or("?");
        EXPECT_EQ(now != OLD_CACHE, row.replaced) << now;
    }
}

}  // namespace
}  // namespace brivatag

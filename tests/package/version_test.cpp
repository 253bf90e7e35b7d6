// The build's version as a store's IT meets it: the program says it (--version, the first line of
// --check, beside the options of --help), it is the commit count of the source, it grows with each
// commit without anyone configuring again by hand, and a clone without its history gets a version
// below every counted build. The clones are configured without the toolkit: the version is settled
// at configure time.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "generated/version.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string SOURCE = BRIVATAG_SOURCE_DIR;
const std::string PROGRAM = BRIVATAG_BINARY_DIR "/app/brivatag";

bool succeeds(const std::vector<std::string>& argv) {
    ChildProcess p(argv, {}, "/dev/null", "/dev/null");
    const int status = p.wait_exit(300s);
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> git(const std::string& dir, std::vector<std::string> args) {
    args.insert(args.begin(), {"git", "-C", dir, "-c", "user.name=Test", "-c",
                               "user.email=test@example.invalid", "-c", "commit.gpgsign=false"});
    return args;
}

std::string commit_count(const std::string& dir) {
    return chomp(run_capture(git(dir, {"rev-list", "--count", "HEAD"})));
}

bool source_has_history() {
    return chomp(run_capture(git(SOURCE, {"rev-parse", "--is-shallow-repository"}))) == "false";
}

// The two lines of a configured build folder's version.txt: the text, then the three numbers.
std::vector<std::string> version_of(const std::string& build) {
    std::vector<std::string> lines;
    std::string text = read_file(build + "/version.txt").value_or("");
    for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1))
        lines.push_back(text.substr(0, at));
    return lines;
}

bool configure(const std::string& source, const std::string& build,
               const std::vector<std::string>& extra = {}) {
    std::vector<std::string> argv{"cmake",
                                  "-S",
                                  source,
                                  "-B",
                                  build,
                                  "-G",
                                  "Ninja",
                                  "-DBRIVATAG_GUI=OFF",
                                  "-DBRIVATAG_TESTS=OFF"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return succeeds(argv);
}

std::string output_of(const std::vector<std::string>& args) {
    std::vector<std::string> argv{"env",
                                  "-u",
                                  "DISPLAY",
                                  "-u",
                                  "WAYLAND_DISPLAY",
                                  "QT_QPA_PLATFORM=xcb",
                                  "BA_HOME=/nonexistent",
                                  PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_capture(argv);
}

TEST(Version, TheProgramSaysTheBuildsVersionAndItCountsTheCommits) {
    const std::string version = BRIVATAG_VERSION;
    EXPECT_EQ(output_of({"--version"}), "brivatag " + version + "\n");
    const std::string report = output_of({"--check"});
    EXPECT_EQ(report.substr(0, report.find('\n')), "version: " + version) << report;
    EXPECT_EQ(version_of(BRIVATAG_BINARY_DIR).at(0), version);
    const std::string help = output_of({"--help"});
    for (const char* option : {"--demo", "--check", "--version", "--help", "BA_HOME"})
        EXPECT_NE(help.find(option), std::string::npos) << option << " in\n" << help;
    if (!source_has_history()) GTEST_SKIP() << "the source is not a git clone with its history";
    EXPECT_EQ(version.substr(version.rfind('.') + 1), commit_count(SOURCE));
}

TEST(Version, GrowsWithEachCommitAndAShallowCloneStaysBelowEveryCountedBuild) {
    if (!source_has_history()) GTEST_SKIP() << "the source is not a git clone with its history";
    TempDir work;
    const std::string clone = work / "clone", build = work / "build";
    ASSERT_TRUE(succeeds({"git", "clone", "-q", "--no-hardlinks", SOURCE, clone}));
    ASSERT_TRUE(configure(clone, build));
    const std::string count = commit_count(clone);
    const std::string numbers = std::string("0.1.") + count;  // the project's two numbers
    EXPECT_EQ(version_of(build), (std::vector<std::string>{numbers, numbers}));

    // A commit: the next build configures itself again, one higher.
    ASSERT_TRUE(succeeds(git(clone, {"commit", "-q", "--allow-empty", "-m", "next"})));
    ASSERT_TRUE(succeeds({"cmake", "--build", build, "--target", "build.ninja"}));
    const std::string next = "0.1." + std::to_string(std::stoi(count) + 1);
    EXPECT_EQ(version_of(build), (std::vector<std::string>{next, next}));

    // A pipeline that numbers its own builds.
    ASSERT_TRUE(configure(clone, work / "numbered", {"-DBRIVATAG_BUILD_NUMBER=4321"}));
    EXPECT_EQ(version_of(work / "numbered").at(0), "0.1.4321");

    // A shallow clone knows no count: 0, marked, and below the counted build for dpkg.
    const std::string shallow = work / "shallow";
    ASSERT_TRUE(succeeds({"git", "clone", "-q", "--depth", "1", "file://" + clone, shallow}));
    ASSERT_TRUE(configure(shallow, work / "shallow-build"));
    const std::vector<std::string> low = version_of(work / "shallow-build");
    ASSERT_EQ(low.size(), 2u);
    const std::string head = chomp(run_capture(git(shallow, {"rev-parse", "--short=10", "HEAD"})));
    EXPECT_EQ(low[0], "0.1.0+shallow." + head);
    EXPECT_EQ(low[1], "0.1.0");
    EXPECT_TRUE(succeeds({"dpkg", "--compare-versions", low[0], "lt", next}));
}

}  // namespace
}  // namespace brivatag

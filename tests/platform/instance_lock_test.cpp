// The locks that keep one process per data folder and one per user and display: taken once,
// refused to every other taker while its holder lives, and free again as soon as the holder is
// killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    TempDir dir;
    fs::path folder{dir.path()};
};

TEST_F(InstanceLockTest, OneHolderAtATime) {
    const std::string lock = (folder / "brivatag.lock").string();
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
    EXPECT_TRUE(fs::is_regular_file(lock));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    // Another folder, another lock.
    EXPECT_EQ(lock_instance((folder / "other.lock").string()), InstanceLock::Held);
}

TEST_F(InstanceLockTest, AKilledHolderLeavesNoLockBehind) {
    const std::string lock = (folder / "brivatag.lock").string();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const char said = lock_instance(lock) == InstanceLock::Held ? 'y' : 'n';
        (void)!::write(ready[1], &said, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    char said = 0;
    ASSERT_EQ(::read(ready[0], &said, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(said, 'y');
    // The holder names itself in the file, for whoever finds the folder taken.
    EXPECT_EQ(read_file(lock), std::to_string(holder) + "\n");
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    EXPECT_EQ(read_file(lock), std::to_string(holder) + "\n");
    EXPECT_TRUE(instance_lock_taken(lock));
    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
}

TEST_F(InstanceLockTest, ALookAtTheLockNeitherMakesNorKeepsIt) {
    const std::string lock = (folder / "brivatag.lock").string();
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_FALSE(fs::exists(lock));
    ::close(::open(lock.c_str(), O_CREAT | O_WRONLY, 0644));
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);  // the look let go of it
}

TEST_F(InstanceLockTest, NoLockWhereNoneCanBeMade) {
    EXPECT_EQ(lock_instance((folder / "missing/brivatag.lock").string()),
              InstanceLock::Unavailable);
    // A link in the lock's place is not followed.
    fs::create_symlink(folder / "elsewhere.lock", folder / "brivatag.lock");
    EXPECT_EQ(lock_instance((folder / "brivatag.lock").string()), InstanceLock::Unavailable);
    EXPECT_FALSE(fs::exists(folder / "elsewhere.lock"));
}

// `lock_instance(path)` (or the probe) in a child process, as the checkout's user would run it:
// as root, the child becomes nobody, whom a read-only FIFO refuses a write open. 'H', 'T', 'U'
// for the outcome; 'w' when the call was still waiting after 10 s.
char outcome_in_child(const std::string& path, bool probe) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return '?';
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(1);
        const InstanceLock got = probe ? probe_instance_lock(path) : lock_instance(path);
        const char said = got == InstanceLock::Held ? 'H' : got == InstanceLock::Taken ? 'T' : 'U';
        (void)!::write(pipe_fds[1], &said, 1);
        ::_exit(0);
    }
    ::close(pipe_fds[1]);
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ::close(pipe_fds[0]);
            return 'w';
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    char said = '?';
    if (::read(pipe_fds[0], &said, 1) != 1) said = '?';
    ::close(pipe_fds[0]);
    return said;
}

// Anything but a regular file at the lock's name: no lock, at once, and the program runs on.
TEST_F(InstanceLockTest, AnythingButAFileAtTheNameGivesNoLockWithoutWaiting) {
    fs::permissions(folder, fs::perms::all);  // the child's user may make files here
    for (const NotAFile& kind : not_a_file_kinds()) {
        SCOPED_TRACE(kind.what);
        const fs::path lock = folder / "brivatag.lock";
        ASSERT_TRUE(kind.make(lock));
        EXPECT_EQ(outcome_in_child(lock.string(), false), 'U');
        EXPECT_EQ(outcome_in_child(lock.string(), true), 'U');
        fs::remove(lock);
    }
}

// The probe tells what a start would find, and makes nothing.
TEST_F(InstanceLockTest, TheProbeSaysWhatAStartWouldFindAndMakesNothing) {
    const std::string lock = (folder / "brivatag.lock").string();
    EXPECT_EQ(probe_instance_lock(lock), InstanceLock::Held);
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(probe_instance_lock((folder / "missing/brivatag.lock").string()),
              InstanceLock::Unavailable);
    ASSERT_EQ(lock_instance(lock), InstanceLock::Held);
    EXPECT_EQ(probe_instance_lock(lock), InstanceLock::Taken);
}

// A display of this test's own (no server needs to answer for it): the lock is a name, made of
// the user and the display, and another test or a real program never shares it.
class SessionLockTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* was = std::getenv("DISPLAY");
        saved_ = was ? std::optional<std::string>(was) : std::nullopt;
        number_ = "7" + std::to_string(::getpid()) + std::to_string(counter_++);
        use(":" + number_);
    }
    void TearDown() override {
        if (saved_)
            ::setenv("DISPLAY", saved_->c_str(), 1);
        else
            ::unsetenv("DISPLAY");
    }
    static void use(const std::string& display) { ::setenv("DISPLAY", display.c_str(), 1); }

    std::optional<std::string> saved_;
    std::string number_;
    static inline int counter_ = 0;
};

// The child takes the session lock, says whether it got it, and waits to be killed.
pid_t session_holder(char& said) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t holder = ::fork();
    if (holder == 0) {
        const char got = lock_session() == InstanceLock::Held ? 'y' : 'n';
        (void)!::write(ready[1], &got, 1);
        for (;;) ::pause();
    }
    ::close(ready[1]);
    if (holder > 0 && ::read(ready[0], &said, 1) != 1) said = '?';
    ::close(ready[0]);
    return holder;
}

TEST_F(SessionLockTest, AnotherProcessOnTheDisplayHoldsItUntilItIsKilled) {
    EXPECT_EQ(probe_session_lock(), InstanceLock::Held);
    char said = 0;
    const pid_t holder = session_holder(said);
    ASSERT_GT(holder, 0);
    EXPECT_EQ(said, 'y');
    EXPECT_EQ(probe_session_lock(), InstanceLock::Taken);
    EXPECT_EQ(lock_session(), InstanceLock::Taken);
    // The same display spelt otherwise, and other displays.
    const struct {
        std::string display;
        InstanceLock expected;
    } spellings[] = {
        {":" + number_ + ".0", InstanceLock::Taken}, {":" + number_ + ".1", InstanceLock::Taken},
        {"unix:" + number_, InstanceLock::Taken},    {":0" + number_, InstanceLock::Taken},
        {":" + number_ + "1", InstanceLock::Held},   {"otherhost:" + number_, InstanceLock::Held},
    };
    for (const auto& s : spellings) {
        SCOPED_TRACE(s.display);
        use(s.display);
        EXPECT_EQ(probe_session_lock(), s.expected);
    }
    use(":" + number_);
    ::kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(holder, &status, 0), holder);
    EXPECT_EQ(probe_session_lock(), InstanceLock::Held);
    EXPECT_EQ(lock_session(), InstanceLock::Held);
    EXPECT_EQ(lock_session(), InstanceLock::Taken) << "taken twice in one process";
    EXPECT_EQ(probe_session_lock(), InstanceLock::Taken);
}

// A probe leaves nothing behind: a start right after it takes the lock.
TEST_F(SessionLockTest, AProbeKeepsNothing) {
    EXPECT_EQ(probe_session_lock(), InstanceLock::Held);
    EXPECT_EQ(probe_session_lock(), InstanceLock::Held);
    EXPECT_EQ(lock_session(), InstanceLock::Held);
}

TEST_F(SessionLockTest, NoDisplayNamedNoLock) {
    for (const char* display : {"", "nodisplay", ":", ":x", "host:"}) {
        SCOPED_TRACE(display);
        use(display);
        EXPECT_EQ(probe_session_lock(), InstanceLock::Unavailable);
        EXPECT_EQ(lock_session(), InstanceLock::Unavailable);
    }
    ::unsetenv("DISPLAY");
    EXPECT_EQ(probe_session_lock(), InstanceLock::Unavailable);
    EXPECT_EQ(lock_session(), InstanceLock::Unavailable);
}

}  // namespace
}  // namespace brivatag

// The lock that keeps one process per data folder: taken once, refused to every other taker while
// its holder lives, and free again as soon as the holder is killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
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
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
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

}  // namespace
}  // namespace brivatag

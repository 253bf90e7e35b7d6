// The lock that keeps one process per data folder: taken once, refused to every other taker while
// its holder lives, and free again as soon as the holder is killed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace
}  // namespace brivatag

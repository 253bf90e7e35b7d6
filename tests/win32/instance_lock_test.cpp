// The lock that keeps one process per data folder, on Windows: taken once, refused to every other
// taker while its holder lives, and free again as soon as the holder is terminated.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/win32_internal.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// Set for the holder child: the folder of the lock to take and of the file that says it did.
constexpr const wchar_t* HOLD_ENV = L"BRIVATAG_TEST_HOLD_LOCK";

std::string utf8(const fs::path& p) {
    return win32::to_utf8(p.wstring());
}

class InstanceLockOnWindows : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 (L"brivatag lock \u00e7 " + std::to_wstring(GetCurrentProcessId()) + L" " +
                  std::to_wstring(counter++));
        fs::create_directories(folder);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    static inline int counter = 0;
};

// Not a test of its own: the body of the holder child that the next test starts.
TEST_F(InstanceLockOnWindows, HolderChild) {
    wchar_t hold[MAX_PATH];
    if (GetEnvironmentVariableW(HOLD_ENV, hold, MAX_PATH) == 0)
        GTEST_SKIP() << "runs only as the holder child";
    const fs::path there = hold;
    const bool held = lock_instance(utf8(there / "brivatag.lock")) == InstanceLock::Held;
    std::ofstream(there / "ready.txt") << (held ? "y" : "n");
    Sleep(INFINITE);
}

TEST_F(InstanceLockOnWindows, OneHolderAtATime) {
    const std::string lock = utf8(folder / "brivatag.lock");
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
    EXPECT_TRUE(fs::is_regular_file(folder / "brivatag.lock"));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    EXPECT_EQ(lock_instance(utf8(folder / "other.lock")), InstanceLock::Held);
    EXPECT_EQ(lock_instance(utf8(folder / "missing" / "brivatag.lock")), InstanceLock::Unavailable);
}

// Backups, virus scanners and editors hold files open for reading, some of them letting nobody
// write meanwhile: none of them is a running copy. One that lets nobody else open the file at
// all leaves no lock to be had, but still no "already running".
TEST_F(InstanceLockOnWindows, AReaderOfTheFileIsNoRunningCopy) {
    const struct {
        const char* name;
        DWORD access;
        DWORD sharing;
        InstanceLock expected;
    } readers[] = {
        {"reader sharing reads only", GENERIC_READ, FILE_SHARE_READ, InstanceLock::Held},
        {"reader sharing reads and writes", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
         InstanceLock::Held},
        {"writer sharing reads and writes", GENERIC_READ | GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE, InstanceLock::Held},
        {"reader sharing reads, writes and deletes", GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, InstanceLock::Held},
        {"reader sharing nothing", GENERIC_READ, 0, InstanceLock::Unavailable},
    };
    int n = 0;
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        const fs::path file = folder / ("reader-" + std::to_string(n++) + ".lock");
        std::ofstream(file).close();
        const HANDLE reader = CreateFileW(file.wstring().c_str(), r.access, r.sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(instance_lock_taken(utf8(file)));
        EXPECT_EQ(lock_instance(utf8(file)), r.expected);
        if (r.expected == InstanceLock::Held) {
            // The lock holds against the next taker, and the reader still reads the file.
            EXPECT_EQ(lock_instance(utf8(file)), InstanceLock::Taken);
            EXPECT_TRUE(instance_lock_taken(utf8(file)));
            char byte = 0;
            DWORD got = 1;
            EXPECT_TRUE(ReadFile(reader, &byte, 1, &got, nullptr));
            EXPECT_EQ(got, 0u);
        }
        CloseHandle(reader);
    }
}

TEST_F(InstanceLockOnWindows, ALookAtTheLockNeitherMakesNorKeepsIt) {
    const std::string lock = utf8(folder / "brivatag.lock");
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_FALSE(fs::exists(folder / "brivatag.lock"));
    std::ofstream(folder / "brivatag.lock").close();
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);  // the look let go of it
}

TEST_F(InstanceLockOnWindows, ATerminatedHolderLeavesNoLockBehind) {
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=InstanceLockOnWindows.HolderChild";
    ASSERT_TRUE(SetEnvironmentVariableW(HOLD_ENV, folder.wstring().c_str()));
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(HOLD_ENV, nullptr);
    ASSERT_TRUE(started);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string said;
    while (said.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream(folder / "ready.txt") >> said;
        if (said.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(said, "y");
    const std::string lock = utf8(folder / "brivatag.lock");
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    EXPECT_TRUE(instance_lock_taken(lock));
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_TRUE(fs::exists(folder / "brivatag.lock"));  // left behind, and stale
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
}

}  // namespace
}  // namespace brivatag

// The locks that keep one process per data folder and one per logon session, on Windows: taken
// once, refused to every other taker while its holder lives, and free again as soon as the holder
// is terminated.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// Set for the holder child: the folder of the lock to take and of the file that says it did, and
// what it holds (HOLD_HOW: "lock", "share-nothing", "session").
constexpr const wchar_t* HOLD_ENV = L"BRIVATAG_TEST_HOLD_LOCK";
constexpr const wchar_t* HOLD_HOW_ENV = L"BRIVATAG_TEST_HOLD_HOW";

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
    wchar_t how[32] = L"lock";
    GetEnvironmentVariableW(HOLD_HOW_ENV, how, 32);
    const fs::path there = hold;
    const fs::path file = there / "brivatag.lock";
    bool held = false;
    if (std::wstring(how) == L"session") {
        // Taken twice in one process: the second time is Taken.
        held = lock_session() == InstanceLock::Held && lock_session() == InstanceLock::Taken;
    } else if (std::wstring(how) == L"share-nothing") {
        // An editor or a backup that lets nobody else open the file.
        held = CreateFileW(file.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr) != INVALID_HANDLE_VALUE;
    } else {
        held = lock_instance(utf8(file)) == InstanceLock::Held;
    }
    std::ofstream(there / "ready.txt") << (held ? "y" : "n");
    Sleep(INFINITE);
}

// Starts the holder child for `how` on `folder` and waits until it says whether it holds.
bool start_holder(const fs::path& folder, const wchar_t* how, PROCESS_INFORMATION& pi) {
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return false;
    std::wstring command =
        L"\"" + std::wstring(self) + L"\" --gtest_filter=InstanceLockOnWindows.HolderChild";
    SetEnvironmentVariableW(HOLD_ENV, folder.wstring().c_str());
    SetEnvironmentVariableW(HOLD_HOW_ENV, how);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    pi = {};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0,
                                        nullptr, nullptr, &si, &pi);
    SetEnvironmentVariableW(HOLD_ENV, nullptr);
    SetEnvironmentVariableW(HOLD_HOW_ENV, nullptr);
    if (!started) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string said;
    while (said.empty() && std::chrono::steady_clock::now() < deadline) {
        std::ifstream(folder / "ready.txt") >> said;
        if (said.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return said == "y";
}

void end_holder(PROCESS_INFORMATION& pi) {
    TerminateProcess(pi.hProcess, 9);
    WaitForSingleObject(pi.hProcess, 30000);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

TEST_F(InstanceLockOnWindows, OneHolderAtATime) {
    const std::string lock = utf8(folder / "brivatag.lock");
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
    EXPECT_TRUE(fs::is_regular_file(folder / "brivatag.lock"));
    // The holder names itself in the file, for whoever finds the folder taken; a second try
    // leaves it so.
    const auto content = [&] {
        std::ifstream in(folder / "brivatag.lock", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string pid = std::to_string(GetCurrentProcessId()) + "\r\n";
    EXPECT_EQ(content(), pid);
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    EXPECT_EQ(content(), pid);
    EXPECT_EQ(lock_instance(utf8(folder / "other.lock")), InstanceLock::Held);
    EXPECT_EQ(lock_instance(utf8(folder / "missing" / "brivatag.lock")), InstanceLock::Unavailable);
}

// Backups, virus scanners and editors hold files open for reading, some of them letting nobody
// write meanwhile: none of them is a running copy. One that lets nobody else open the file at
// all leaves no copy a lock: it counts as taken, else every copy would run without one.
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
        {"reader sharing nothing", GENERIC_READ, 0, InstanceLock::Taken},
    };
    int n = 0;
    for (const auto& r : readers) {
        SCOPED_TRACE(r.name);
        const fs::path file = folder / ("reader-" + std::to_string(n++) + ".lock");
        std::ofstream(file).close();
        const HANDLE reader = CreateFileW(file.wstring().c_str(), r.access, r.sharing, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        EXPECT_EQ(probe_instance_lock(utf8(file)), r.expected);
        EXPECT_EQ(lock_instance(utf8(file)), r.expected);
        if (r.expected == InstanceLock::Held) {
            // The lock holds against the next taker, and the reader still reads the file: the
            // holder's process id, where the reader lets it be written.
            EXPECT_EQ(lock_instance(utf8(file)), InstanceLock::Taken);
            EXPECT_TRUE(instance_lock_taken(utf8(file)));
            char byte = 0;
            DWORD got = 1;
            EXPECT_TRUE(ReadFile(reader, &byte, 1, &got, nullptr));
            const bool lets_write = (r.sharing & FILE_SHARE_WRITE) != 0;
            EXPECT_EQ(got, lets_write ? 1u : 0u);
            if (got) {
                EXPECT_EQ(byte, std::to_string(GetCurrentProcessId())[0]);
            }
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

// Only a plain file is a lock: a folder at the name gives none, and the program runs on. The
// probe tells what a start would find, and makes nothing.
TEST_F(InstanceLockOnWindows, AFolderAtTheNameGivesNoLockAndTheProbeTellsWithoutMaking) {
    fs::create_directory(folder / "brivatag.lock");
    EXPECT_EQ(lock_instance(utf8(folder / "brivatag.lock")), InstanceLock::Unavailable);
    EXPECT_EQ(probe_instance_lock(utf8(folder / "brivatag.lock")), InstanceLock::Unavailable);
    const std::string lock = utf8(folder / "other.lock");
    EXPECT_EQ(probe_instance_lock(lock), InstanceLock::Held);
    EXPECT_FALSE(fs::exists(folder / "other.lock"));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
    EXPECT_EQ(probe_instance_lock(lock), InstanceLock::Taken);
    EXPECT_EQ(probe_instance_lock(utf8(folder / "missing" / "brivatag.lock")),
              InstanceLock::Unavailable);
}

// A path from the environment arrives as UTF-8, whatever the code page.
TEST(EnvironmentOnWindows, APathComesAsUtf8) {
    ASSERT_TRUE(SetEnvironmentVariableW(L"BRIVATAG_TEST_PATH", L"C:\\dados \u00e7\u00e3o \u20ac"));
    EXPECT_EQ(environment_path("BRIVATAG_TEST_PATH"), "C:\\dados \xc3\xa7\xc3\xa3o \xe2\x82\xac");
    SetEnvironmentVariableW(L"BRIVATAG_TEST_PATH", nullptr);
    EXPECT_EQ(environment_path("BRIVATAG_TEST_PATH"), "");
}

TEST_F(InstanceLockOnWindows, ATerminatedHolderLeavesNoLockBehind) {
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(start_holder(folder, L"lock", pi));
    const std::string lock = utf8(folder / "brivatag.lock");
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    EXPECT_TRUE(instance_lock_taken(lock));
    end_holder(pi);
    EXPECT_TRUE(fs::exists(folder / "brivatag.lock"));  // left behind, and stale
    EXPECT_FALSE(instance_lock_taken(lock));
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
}

// Another process holding brivatag.lock open without sharing: a start ends ("already running")
// instead of running without a lock, and the file is a lock again once that process is gone.
TEST_F(InstanceLockOnWindows, AnotherProcessSharingNothingCountsAsTaken) {
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(start_holder(folder, L"share-nothing", pi));
    const std::string lock = utf8(folder / "brivatag.lock");
    EXPECT_EQ(probe_instance_lock(lock), InstanceLock::Taken);
    EXPECT_EQ(lock_instance(lock), InstanceLock::Taken);
    end_holder(pi);
    EXPECT_EQ(probe_instance_lock(lock), InstanceLock::Held);
    EXPECT_EQ(lock_instance(lock), InstanceLock::Held);
}

// One per logon session, whatever the folder: another process holds it until it is terminated.
// Nothing here takes it in this process, so the tests after this one find it as it was.
TEST_F(InstanceLockOnWindows, TheSessionLockIsHeldUntilItsHolderIsTerminated) {
    if (probe_session_lock() == InstanceLock::Taken)
        GTEST_SKIP() << "a Brivatag runs in this session";
    EXPECT_EQ(probe_session_lock(), InstanceLock::Held);
    PROCESS_INFORMATION pi{};
    EXPECT_TRUE(start_holder(folder, L"session", pi)) << "held, and Taken a second time";
    EXPECT_EQ(probe_session_lock(), InstanceLock::Taken);
    EXPECT_EQ(lock_session(), InstanceLock::Taken);  // and, refused, keeps nothing
    end_holder(pi);
    EXPECT_EQ(probe_session_lock(), InstanceLock::Held);
}

}  // namespace
}  // namespace brivatag

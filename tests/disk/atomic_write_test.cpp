// The atomic cache write: what lands on disk, the failures that go to the caller, and that a
// writer killed at any moment leaves the old file or the whole new one.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "disk/atomic_write.h"
#include "json/io.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

// Two documents of a few hundred kilobytes that differ throughout, so a torn write shows.
std::string document(char mark) {
    std::string s = "{\"produtos\": [";
    for (int i = 0; i < 4000; ++i) {
        if (i) s += ", ";
        s += "{\"codbarras\": \"" + std::to_string(100000 + i) + "\", \"nome\": \"" +
             std::string(40, mark) + "\"}";
    }
    return s + "], \"version\": \"" + mark + "\"}";
}

// Child mode: writes the two documents in turn, for ever.
[[noreturn]] void write_endless(const std::string& path) {
    const std::string a = document('A'), b = document('B');
    for (bool turn = false;; turn = !turn) _gravar_atomico(path, turn ? b : a);
}

TEST(AtomicWrite, WritesExactBytesAndReplacesTheTarget) {
    TempDir d;
    const std::string target = d / "config_cache.json";
    write_file(target, "old");
    const std::string text = std::string("{\"a\": \"\xc3\xa7\\n\"}") + '\0' + "x";
    ASSERT_TRUE(_gravar_atomico(target, text));
    EXPECT_EQ(read_file(target), text);
    EXPECT_FALSE(fs::exists(target + ".tmp"));
    ASSERT_TRUE(_gravar_atomico(target, ""));
    EXPECT_EQ(read_file(target), "");
}

TEST(AtomicWrite, FailuresGoToTheCallerAndLeaveTheTarget) {
    struct Case {
        const char* what;
        std::function<std::string(const TempDir&)> prepare;  // gives the target path
        bool tmp_stays;                                      // the temporary file stays behind
    };
    const std::vector<Case> cases = {
        {"folder missing", [](const TempDir& d) { return d / "missing/config_cache.json"; }, false},
        {"a folder where the temporary file goes",
         [](const TempDir& d) {
             fs::create_directory(d / "config_cache.json.tmp");
             return d / "config_cache.json";
         },
         false},
        {"a non-empty folder as the target",
         [](const TempDir& d) {
             fs::create_directories(d / "config_cache.json/inside");
             return d / "config_cache.json";
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir d;
        const std::string target = c.prepare(d);
        std::string error;
        EXPECT_FALSE(_gravar_atomico(target, "{}", &error));
        EXPECT_FALSE(error.empty());
        EXPECT_FALSE(fs::is_regular_file(target));
        // Nothing is cleaned up: the next write overwrites it.
        EXPECT_EQ(fs::is_regular_file(target + ".tmp"), c.tmp_stays);
    }
}

// Whatever stands at the temporary name is replaced, never written through: the document lands
// in the target's folder only, and a file elsewhere is neither changed nor made.
TEST(AtomicWrite, WhatStandsAtTheTemporaryNameIsReplacedNotFollowed) {
    struct Case {
        const char* nome;
        std::function<void(const std::string& tmp, const std::string& elsewhere)> plant;
        bool elsewhere_exists;  // before the write
    };
    const std::vector<Case> cases = {
        {"a file left by an earlier write",
         [](const std::string& tmp, const std::string&) { write_file(tmp, "left over"); }, true},
        {"a link to a file elsewhere",
         [](const std::string& tmp, const std::string& elsewhere) {
             fs::create_symlink(elsewhere, tmp);
         },
         true},
        {"a link to a file not there yet",
         [](const std::string& tmp, const std::string& elsewhere) {
             fs::remove(elsewhere);
             fs::create_symlink(elsewhere, tmp);
         },
         false},
        {"a hard link to a file elsewhere",
         [](const std::string& tmp, const std::string& elsewhere) {
             fs::create_hard_link(elsewhere, tmp);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nome);
        TempDir d;
        fs::create_directory(d / "other");
        const std::string target = d / "config_cache.json";
        const std::string elsewhere = d / "other/precious.txt";
        write_file(target, "old");
        write_file(elsewhere, "precious");
        c.plant(target + ".tmp", elsewhere);
        ASSERT_TRUE(_gravar_atomico(target, "{\"produtos\": []}"));
        EXPECT_EQ(read_file(target), "{\"produtos\": []}");
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_FALSE(fs::exists(fs::symlink_status(target + ".tmp")));
        if (c.elsewhere_exists) {
            EXPECT_EQ(read_file(elsewhere), "precious");
        } else {
            EXPECT_FALSE(fs::exists(elsewhere));
        }
    }
}

TEST(AtomicWrite, AWriterKilledAtAnyMomentLeavesAWholeDocument) {
    TempDir d;
    const std::string target = d / "config_cache.json";
    const std::string a = document('A'), b = document('B');
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::mt19937 rng(std::random_device{}());
    std::uniform_int_distribution<int> wait_us(0, 30000);
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE("kill " + std::to_string(i));
        ChildProcess child({self, "--writer", target});
        ASSERT_GT(child.pid(), 0);
        // The first round waits for a first complete write; later ones kill at random.
        if (i == 0) {
            ASSERT_TRUE(wait_until([&] { return fs::exists(target); }, std::chrono::seconds(30)));
        }
        std::this_thread::sleep_for(std::chrono::microseconds(wait_us(rng)));
        ::kill(child.pid(), SIGKILL);
        child.wait_exit(std::chrono::seconds(10));
        const auto contents = read_file(target);
        ASSERT_TRUE(contents);
        ASSERT_TRUE(*contents == a || *contents == b)
            << "torn cache of " << contents->size() << " bytes";
        ASSERT_TRUE(read_json(*contents));
    }
}

}  // namespace
}  // namespace brivatag

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--writer") == 0) brivatag::write_endless(argv[2]);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

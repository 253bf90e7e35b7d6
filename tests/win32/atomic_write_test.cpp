// The atomic cache write on Windows: whatever stands at the temporary name is replaced, never
// written through, and the target gets the whole text; the probe of the write foretells it.

#include <gtest/gtest.h>

#include <windows.h>  // NOMINMAX and WIN32_LEAN_AND_MEAN come from the build

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "disk/atomic_write.h"
#include "platform/platform.h"
#include "platform/win32/utf16.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

void write_file(const fs::path& p, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the next step looks at the file.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(AtomicWriteOnWindows, WhatStandsAtTheTemporaryNameIsReplacedNotFollowed) {
    struct Case {
        const char* name;
        // Plants something at `tmp`; false when this system cannot make it.
        std::function<bool(const fs::path& tmp, const fs::path& elsewhere)> plant;
    };
    const std::vector<Case> cases = {
        {"a file left by an earlier write",
         [](const fs::path& tmp, const fs::path&) {
             write_file(tmp, "left over");
             return true;
         }},
        {"a hard link to a file elsewhere",
         [](const fs::path& tmp, const fs::path& elsewhere) {
             // Both names now share one file's data, so a writer that opened the temporary name
             // and truncated it would destroy the file elsewhere too.
             return CreateHardLinkW(tmp.c_str(), elsewhere.c_str(), nullptr) != 0;
         }},
        {"a symbolic link to a file elsewhere",
         [](const fs::path& tmp, const fs::path& elsewhere) {
             // Without the privilege for links, this flag works only in Windows' developer mode;
             // elsewhere the call fails and the case is skipped.
             return CreateSymbolicLinkW(tmp.c_str(), elsewhere.c_str(),
                                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The space and the non-ASCII letter make the path depend on correct UTF-8 and wide
        // conversion.
        const fs::path folder = fs::temp_directory_path() / L"brivatag cache \u00e7";
        std::error_code ignored;
        // Clears what an earlier run or a skipped case left behind.
        fs::remove_all(folder, ignored);
        fs::create_directories(folder / "other");
        const fs::path target = folder / "config_cache.json";
        const fs::path elsewhere = folder / "other" / "precious.txt";
        write_file(target, "old");
        // Must exist before planting, as a hard link can only be made to an existing file.
        write_file(elsewhere, "precious");
        fs::path tmp = target;
        // This has to be the writer's own temporary name. If the writer used another, the planted
        // entry would survive and the last check would fail.
        tmp += ".tmp";
        if (!c.plant(tmp, elsewhere)) {
            std::printf("  (%s: cannot be made here, error %lu)\n", c.name, GetLastError());
            continue;
        }
        std::string error;
        EXPECT_TRUE(_gravar_atomico(win32::to_utf8(target.wstring()), "{\"produtos\": []}", &error))
            << error;
        EXPECT_EQ(read_file(target), "{\"produtos\": []}");
        // Unchanged content shows that the write did not go through the link.
        EXPECT_EQ(read_file(elsewhere), "precious");
        // symlink_status looks at the entry itself, so a link left at the name is noticed even if
        // its target is gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(tmp)));
        fs::remove_all(folder, ignored);
    }
}

// Each thing that stands in the way of the write, as the probe names it, and the write itself
// failing exactly then. (Wine keeps no access lists: a folder whose permissions deny writing
// cannot be made here.)
TEST(AtomicWriteOnWindows, TheProbeForetellsTheWrite) {
    using O = WriteObstacle;
    struct Case {
        const char* name;
        // Sets the folder up; returns what must stay open while the probe and the write run.
        std::function<HANDLE(const fs::path& target, const fs::path& tmp)> set_up;
        O obstacle;
        bool at_temporary;
        // Wine replaces a read-only target, where Windows refuses to (access denied).
        bool wine_writes_anyway = false;
    };
    const auto open_with = [](const fs::path& p, DWORD share) {
        return CreateFileW(p.c_str(), GENERIC_READ, share, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    const auto read_only = [](const fs::path& p) {
        write_file(p, "x");
        SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_READONLY);
        return INVALID_HANDLE_VALUE;
    };
    const std::vector<Case> cases = {
        {"nothing in the way",
         [](const fs::path&, const fs::path&) { return INVALID_HANDLE_VALUE; }, O::None, false},
        {"the target held open by a reader that shares reading and writing only",
         [&](const fs::path& target, const fs::path&) {
             return open_with(target, FILE_SHARE_READ | FILE_SHARE_WRITE);
         },
         O::InUse, false},
        {"the target held open without any sharing",
         [&](const fs::path& target, const fs::path&) { return open_with(target, 0); }, O::InUse,
         false},
        {"the target held open with every sharing",
         [&](const fs::path& target, const fs::path&) {
             return open_with(target, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
         },
         O::InUse, false},
        {"the target read-only",
         [&](const fs::path& target, const fs::path&) { return read_only(target); }, O::ReadOnly,
         false, true},
        {"a read-only file left at the temporary name",
         [&](const fs::path&, const fs::path& tmp) { return read_only(tmp); }, O::ReadOnly, true},
        {"the temporary name held open without sharing",
         [&](const fs::path&, const fs::path& tmp) { return open_with(tmp, 0); }, O::InUse, true},
        {"a folder at the target",
         [](const fs::path& target, const fs::path&) {
             fs::create_directories(target / "x");
             return INVALID_HANDLE_VALUE;
         },
         O::IsFolder, false},
        {"a folder at the temporary name",
         [](const fs::path&, const fs::path& tmp) {
             fs::create_directories(tmp);
             return INVALID_HANDLE_VALUE;
         },
         O::IsFolder, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::temp_directory_path() / L"brivatag probe \u00e7";
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::create_directories(folder);
        const fs::path target = folder / "config_cache.json";
        fs::path tmp = target;
        tmp += ".tmp";
        const HANDLE held = c.set_up(target, tmp);
        const std::string caminho = win32::to_utf8(target.wstring());
        const WriteProbe probe = probe_atomic_write(caminho, 100);
        EXPECT_EQ(probe.obstacle, c.obstacle);
        if (c.obstacle != O::None) {
            EXPECT_EQ(probe.at_temporary, c.at_temporary);
        }
        std::string error;
        const bool written = _gravar_atomico(caminho, "{}", &error);
        if (c.wine_writes_anyway && written && under_wine())
            std::printf("  (%s: wine replaced it all the same)\n", c.name);
        else
            EXPECT_EQ(written, c.obstacle == O::None) << error;
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        // Nothing of the probe's own is left.
        fs::path probe_file = target;
        probe_file += ".probe.tmp";
        EXPECT_FALSE(fs::exists(probe_file));
        for (const fs::path& p : {target, tmp})
            SetFileAttributesW(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(folder, ignored);
    }
}

// A folder that is missing; a disk with less room than the text (the probe asks the disk).
TEST(AtomicWriteOnWindows, TheProbeNamesAMissingFolderAndAFullDisk) {
    const fs::path folder = fs::temp_directory_path() / L"brivatag probe missing";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    EXPECT_EQ(
        probe_atomic_write(win32::to_utf8((folder / "config_cache.json").wstring()), 1).obstacle,
        WriteObstacle::FolderMissing);
    fs::create_directories(folder);
    const WriteProbe huge = probe_atomic_write(
        win32::to_utf8((folder / "config_cache.json").wstring()), std::uint64_t{1} << 60);
    EXPECT_EQ(huge.obstacle, WriteObstacle::DiskFull);
    EXPECT_GT(huge.available, 0u);
    fs::remove_all(folder, ignored);
}

}  // namespace
}  // namespace brivatag

// The atomic cache write on Windows: whatever stands at the temporary name is replaced, never
// written through, and the target gets the whole text.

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
#include "platform/win32/win32_internal.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> read_file(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

}  // namespace
}  // namespace brivatag

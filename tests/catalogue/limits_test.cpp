// The bounds of reading a document: the size cap on the data folder's files, and running out of
// memory, which is no failure of a source and leaves as std::bad_alloc.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include "catalogue/document.h"
#include "disk/read_capped.h"
#include "json/io.h"
#include "tests/support/failing_new.h"
#include "tests/support/files.h"

namespace brivatag {
namespace {

namespace fs = std::filesystem;

const char* const LIST_DOC = R"({"produtos": [{"codbarras": "LISTA1"}]})";
const char* const CACHE_DOC = R"({"produtos": [{"codbarras": "CACHE1"}]})";

class DocumentLimits : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(dir.path().empty()); }
    std::string write(const std::string& name, const std::string& contents) {
        const std::string path = (folder / name).string();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    // `contents` at the start of a file of `size` bytes; the rest is a hole that takes no disk.
    std::string sparse(const std::string& name, const std::string& contents, std::uintmax_t size) {
        const std::string path = write(name, contents);
        fs::resize_file(path, size);
        return path;
    }
    TempDir dir;
    fs::path folder{dir.path()};
};

TEST_F(DocumentLimits, ReadStopsAtTheCap) {
    struct Case {
        const char* name;
        std::size_t bytes;
        bool reads;
    };
    const Case cases[] = {
        {"empty", 0, true},
        {"one byte under the cap", 99, true},
        {"exactly the cap", 100, true},
        {"one byte over the cap", 101, false},
        {"far over the cap", 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write("f", std::string(c.bytes, 'x'));
        FileBuffer data(0);
        std::string why;
        const auto n = read_capped(path, data, 100, &why);
        ASSERT_EQ(n.has_value(), c.reads) << why;
        if (c.reads) {
            EXPECT_EQ(*n, c.bytes);
            EXPECT_EQ(std::string(data.data(), *n), std::string(c.bytes, 'x'));
        } else {
            EXPECT_EQ(why, "file too large");
        }
    }
    FileBuffer data(0);
    EXPECT_FALSE(read_capped(folder / "missing", data, 100, nullptr));
    EXPECT_FALSE(read_capped(folder, data, 100, nullptr));
}

// A file beyond the cap is refused by its size, before anything of it is read, whatever is in
// it; one over 2 GiB too, which a read would otherwise cut short.
TEST_F(DocumentLimits, LocalFilesBeyondTheCapAreRefusedUnread) {
    const std::uintmax_t sizes[] = {MAX_DOCUMENT_BYTES + 1, std::uintmax_t{3} << 30};
    for (const std::uintmax_t size : sizes) {
        SCOPED_TRACE(size);
        Sources sources{nullptr, sparse("config_cache.json", CACHE_DOC, size),
                        write("lista.json", LIST_DOC)};
        std::string why;
        EXPECT_FALSE(_ler_local(sources.cache_file, &why));
        EXPECT_EQ(why, "larger than the cap of 256 MiB");
        const Config c = carregar_config(sources, false);
        ASSERT_FALSE(c.produtos.empty());
        EXPECT_EQ(c.produtos.in_order()[0].first, "LISTA1");
    }
}

// Running out of memory is not a bad document: it leaves the reader, the file and the choice of
// sources as std::bad_alloc, so that a sync keeps its snapshot instead of publishing the next
// source, or nothing.
TEST_F(DocumentLimits, OutOfMemoryLeavesAsAnException) {
    // A valid document with one text of 2 MiB; requests of 1 MiB and more fail.
    const std::string big = R"({"produtos": [{"codbarras": "GRANDE", "nome": ")" +
                            std::string(2 << 20, 'n') + R"("}]})";
    const std::string cache = write("config_cache.json", big);
    const std::string lista = write("lista.json", LIST_DOC);
    ASSERT_TRUE(read_json(big));
    ASSERT_TRUE(_ler_local(cache));

    const int refused = LargeAllocationsFail::refused();
    {
        LargeAllocationsFail no_memory(1 << 20);
        EXPECT_THROW(read_json(big), std::bad_alloc);
        EXPECT_THROW(_ler_local(cache), std::bad_alloc);
        // The cache file runs out: lista.json is not taken instead.
        EXPECT_THROW(carregar_config(Sources{nullptr, cache, lista}, false), std::bad_alloc);
    }
    EXPECT_GE(LargeAllocationsFail::refused(), refused + 3);

    // The cloud runs out: neither the cache file nor lista.json is taken instead.
    Sources sources{[]() -> std::optional<Json> { throw std::bad_alloc(); },
                    write("config_cache.json", CACHE_DOC), lista};
    EXPECT_THROW(carregar_config(sources, true), std::bad_alloc);
    // Any other failure of the cloud still moves on to the next source.
    sources.cloud = []() -> std::optional<Json> { throw std::runtime_error("no network"); };
    EXPECT_EQ(carregar_config(sources, true).produtos.in_order()[0].first, "CACHE1");
}

}  // namespace
}  // namespace brivatag

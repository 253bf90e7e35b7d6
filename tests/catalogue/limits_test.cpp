// The bounds of reading a document: the size cap on the data folder's files, the budget on what
// its values take, and running out of memory, which is no failure of a source and leaves as
// std::bad_alloc.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <optional>

#include "catalogue/local_file.h"
#include "catalogue/sources.h"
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
        ReadFailure why = ReadFailure::None;
        const auto n = read_capped(path, data, 100, &why);
        ASSERT_EQ(n.has_value(), c.reads) << failure_text(why);
        if (c.reads) {
            EXPECT_EQ(*n, c.bytes);
            EXPECT_EQ(std::string(data.data(), *n), std::string(c.bytes, 'x'));
            EXPECT_EQ(why, ReadFailure::None);
        } else {
            EXPECT_EQ(why, ReadFailure::TooLarge);
        }
    }
    FileBuffer data(0);
    ReadFailure why = ReadFailure::None;
    EXPECT_FALSE(read_capped(folder / "missing", data, 100, &why));
    EXPECT_EQ(why, ReadFailure::Missing);
    EXPECT_FALSE(read_capped(folder, data, 100, &why));
    EXPECT_EQ(why, ReadFailure::NotAFile);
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

// `count` copies of `value` in one array, as a list of tiny values is written.
std::string array_of(const std::string& value, std::size_t count) {
    std::string doc = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i) doc += ',';
        doc += value;
    }
    return doc + "]";
}

ReadResult read_within(const std::string& doc, std::size_t budget, std::string* why) {
    ReadOptions options;
    options.value_budget = budget;
    ReadResult result = read_json(doc, options);
    if (why) *why = result.error.describe();
    return result;
}

// A document of tiny values is held to the budget, whatever its values are: the read fails with
// the reason, while the same kind of document within the budget reads as it would without one.
// The budget neither admits more values than their slots alone would take nor refuses values
// that take a few hundred bytes each.
TEST(ValueBudget, TinyValuesAreCountedByTheMemoryTheyTake) {
    constexpr std::size_t BUDGET = 64 << 10;
    const std::string kinds[] = {"0",
                                 "[]",
                                 "{}",
                                 "\"\"",
                                 "null",
                                 R"({"k":0})",
                                 R"([[]])",
                                 "123456789012345678901234567890",
                                 "\"" + std::string(40, 's') + "\""};
    for (const std::string& kind : kinds) {
        SCOPED_TRACE(kind);
        // The largest count that reads, found by halving.
        std::size_t fits = 0, fails = 1;
        while (read_within(array_of(kind, fails), BUDGET, nullptr).value) fails *= 2;
        while (fails - fits > 1) {
            const std::size_t mid = (fits + fails) / 2;
            (read_within(array_of(kind, mid), BUDGET, nullptr).value ? fits : fails) = mid;
        }
        EXPECT_LE(fits * sizeof(Json), BUDGET);
        EXPECT_GE(fits * 400, BUDGET);

        const std::string within = array_of(kind, fits);
        EXPECT_EQ(read_within(within, BUDGET, nullptr).value, read_json(within));
        std::string why;
        const auto over = read_within(array_of(kind, fails), BUDGET, &why);
        EXPECT_FALSE(over.value);
        EXPECT_TRUE(over.error.over_budget);
        EXPECT_EQ(why.rfind("too many values: they would take more memory than the 65536 bytes "
                            "allowed at line 1, column ",
                            0),
                  0u)
            << why;
        // A text that fails for what it is says so, budget or not.
        std::string bad;
        const auto broken = read_within("[" + kind + ",]", BUDGET, &bad);
        EXPECT_FALSE(broken.value);
        EXPECT_FALSE(broken.error.over_budget);
    }
}

// Over the budget a local file fails as that source, like a file over the byte cap: the next
// source is read instead, and the reason names the budget.
TEST_F(DocumentLimits, ALocalFileOverTheValueBudgetFailsAsThatSource) {
    constexpr std::size_t BUDGET = 1 << 20;
    // Within the byte cap by far: some 60 KB of "[]," in the produtos of a valid document.
    const std::string tiny =
        R"({"produtos": [{"codbarras": "CACHE1"}, )" + array_of("[]", 20000).substr(1) + "}";
    Sources sources{nullptr, write("config_cache.json", tiny), write("lista.json", LIST_DOC)};
    sources.value_budget = BUDGET;

    LocalRead read;
    read.value_budget = BUDGET;
    EXPECT_FALSE(_ler_local(sources.cache_file, false, read));
    EXPECT_EQ(read.failure, LocalRead::Failure::Unreadable);
    EXPECT_EQ(read.reason.rfind("too many values: they would take more memory than the 1 MiB "
                                "allowed at line 1, column ",
                                0),
              0u)
        << read.reason;
    EXPECT_EQ(choose_document(sources, false).source, DocumentSource::Lista);
    EXPECT_EQ(carregar_config(sources, false).produtos.in_order()[0].first, "LISTA1");

    // The program's own budget takes the same file.
    sources.value_budget = MAX_VALUE_BYTES;
    EXPECT_EQ(choose_document(sources, false).source, DocumentSource::Cache);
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

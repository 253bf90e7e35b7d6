// Reading a whole file under a size cap, into a file buffer.

#include "disk/read_capped.h"

#include <algorithm>

#include "disk/regular_file.h"

namespace brivatag {

namespace {

void fail(std::string* error, const char* reason) {
    if (error) *error = reason;
}

// One read asks for no more than this: some systems cut larger reads short.
constexpr std::size_t READ_PIECE = std::size_t{64} << 20;

}  // namespace

std::optional<std::size_t> read_capped(const std::filesystem::path& p, FileBuffer& into,
                                       std::size_t cap, std::string* error) {
    RegularFile f(p);
    using F = RegularFile::Failure;
    if (!f.ok()) {
        fail(error, f.failure() == F::Missing    ? "missing"
                    : f.failure() == F::NotAFile ? "not a file"
                                                 : "cannot open");
        return std::nullopt;
    }
    const std::uint64_t size = f.size();
    if (size > cap) {
        fail(error, "file too large");
        return std::nullopt;
    }
    // Room for the expected size and one byte more, so that a file that grew shows itself; the
    // reading goes on to the end of the file, however the system splits it, or to one byte
    // beyond the cap.
    const std::size_t limit = cap + 1;
    if (into.size() < size + 1) into.grow(static_cast<std::size_t>(size) + 1);
    std::size_t got = 0;
    for (;;) {
        if (got == into.size()) {
            if (got >= limit) break;
            into.grow(std::min(limit, into.size() + std::max<std::size_t>(into.size(), 65536)));
        }
        const long long n = f.read(into.data() + got, std::min(into.size() - got, READ_PIECE));
        if (n < 0) {  // an I/O error
            fail(error, "cannot read");
            return std::nullopt;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > cap) {
        fail(error, "file too large");
        return std::nullopt;
    }
    return got;
}

}  // namespace brivatag

// Reading a whole file under a size cap, into a file buffer.

#include "disk/read_capped.h"

#include <algorithm>

#include "disk/regular_file.h"

namespace brivatag {

namespace {

std::nullopt_t fail(ReadFailure* failure, ReadFailure why) {
    if (failure) *failure = why;
    return std::nullopt;
}

// One read asks for no more than this: some systems cut larger reads short.
constexpr std::size_t READ_PIECE = std::size_t{64} << 20;

}  // namespace

const char* failure_text(ReadFailure failure) {
    switch (failure) {
        case ReadFailure::None:
            return "";
        case ReadFailure::Missing:
            return "missing";
        case ReadFailure::NotAFile:
            return "not a file";
        case ReadFailure::CannotOpen:
            return "cannot open";
        case ReadFailure::CannotRead:
            return "cannot read";
        case ReadFailure::TooLarge:
            return "file too large";
    }
    return "";
}

std::optional<std::size_t> read_capped(const std::filesystem::path& p, FileBuffer& into,
                                       std::size_t cap, ReadFailure* failure) {
    if (failure) *failure = ReadFailure::None;
    RegularFile f(p);
    using F = RegularFile::Failure;
    if (!f.ok()) {
        return fail(failure, f.failure() == F::Missing    ? ReadFailure::Missing
                             : f.failure() == F::NotAFile ? ReadFailure::NotAFile
                                                          : ReadFailure::CannotOpen);
    }
    const std::uint64_t size = f.size();
    if (size > cap) return fail(failure, ReadFailure::TooLarge);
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
        if (n < 0) return fail(failure, ReadFailure::CannotRead);  // an I/O error
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    if (got > cap) return fail(failure, ReadFailure::TooLarge);
    return got;
}

}  // namespace brivatag

// Reading one local document: the cache or the hand-placed list.

#include <algorithm>
#include <new>

#include "catalogue/document.h"
#include "catalogue/file_buffer.h"
#include "catalogue/json_detail.h"
#include "catalogue/json_io.h"
#include "catalogue/regular_file.h"
#include "catalogue/utf8.h"

namespace brivatag {

namespace {

bool fail(std::string* error, const char* reason) {
    if (error) *error = reason;
    return false;
}

// One read asks for no more than this: some systems cut larger reads short.
constexpr std::size_t READ_PIECE = std::size_t{64} << 20;

std::nullopt_t failed(LocalRead& read, LocalRead::Failure failure, std::string reason = {}) {
    read.failure = failure;
    if (!reason.empty()) read.reason = std::move(reason);
    return std::nullopt;
}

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

std::optional<Json> _ler_local(const std::string& caminho, bool hand_written, LocalRead& read) {
    using F = LocalRead::Failure;
    FileBuffer data(0);
    std::optional<std::size_t> size;
    try {
        std::string why;
        size = read_capped(path_from_utf8(caminho), data, MAX_DOCUMENT_BYTES, &why);
        if (!size) {
            if (why == "missing") return failed(read, F::Missing, why);
            if (why == "not a file") return failed(read, F::NotAFile, why);
            if (why == "file too large")
                why = "larger than the cap of " + std::to_string(MAX_DOCUMENT_BYTES >> 20) + " MiB";
            return failed(read, F::Unreadable, why);
        }
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return failed(read, F::Unreadable, "cannot read");
    }
    std::string_view text(data.data(), *size);
    if (hand_written) read.skipped_bom = skip_bom(text);
    const std::size_t skipped = *size - text.size();
    const detail::ReleaseFn release = [&data, skipped](std::size_t n) {
        data.release_prefix(n + skipped);
    };
    auto doc = detail::read_json(text, &read.reason, &release);
    if (!doc) return failed(read, F::NotJson);
    return doc;
}

std::optional<Json> _ler_local(const std::string& caminho, std::string* error) {
    LocalRead read;
    auto doc = _ler_local(caminho, false, read);
    if (!doc && error) *error = read.reason;
    return doc;
}

}  // namespace brivatag

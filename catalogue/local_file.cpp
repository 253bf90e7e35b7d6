// Reading one local document: the cache or the hand-placed list.

#include <algorithm>
#include <fstream>

#include "catalogue/document.h"
#include "catalogue/file_buffer.h"
#include "catalogue/json_detail.h"
#include "catalogue/json_io.h"
#include "catalogue/utf8.h"

namespace brivatag {

namespace {

std::nullopt_t failed(LocalRead& read, LocalRead::Failure failure, std::string reason = {}) {
    read.failure = failure;
    if (!reason.empty()) read.reason = std::move(reason);
    return std::nullopt;
}

}  // namespace

std::optional<Json> _ler_local(const std::string& caminho, bool hand_written, LocalRead& read) {
    using F = LocalRead::Failure;
    try {
        const auto p = path_from_utf8(caminho);
        std::error_code ec;
        const auto kind = std::filesystem::status(p, ec).type();
        if (kind == std::filesystem::file_type::not_found)
            return failed(read, F::Missing, "missing");
        if (kind != std::filesystem::file_type::regular)
            return failed(read, F::NotAFile, "not a file");
        const auto size = std::filesystem::file_size(p, ec);
        std::ifstream f(p, std::ios::binary);
        if (!f) return failed(read, F::Unreadable, "cannot open");
        // One read of the expected size, then whatever the file grew by meanwhile.
        FileBuffer data(ec ? 0 : static_cast<std::size_t>(size) + 1);
        std::size_t filled = 0;
        for (;;) {
            auto n = f.rdbuf()->sgetn(data.data() + filled,
                                      static_cast<std::streamsize>(data.size() - filled));
            filled += static_cast<std::size_t>(std::max<std::streamsize>(n, 0));
            if (filled < data.size()) break;
            data.grow(data.size() + 65536);
        }
        f.close();
        std::string_view text(data.data(), filled);
        if (hand_written) read.skipped_bom = skip_bom(text);
        const std::size_t skipped = filled - text.size();
        const detail::ReleaseFn release_fn = [&data, skipped](std::size_t n) {
            data.release_prefix(n + skipped);
        };
        auto doc = detail::read_json(text, &read.reason, &release_fn);
        if (!doc) return failed(read, F::NotJson);
        return doc;
    } catch (...) {
        return failed(read, F::Unreadable, "cannot read");
    }
}

std::optional<Json> _ler_local(const std::string& caminho, std::string* error) {
    LocalRead read;
    auto doc = _ler_local(caminho, false, read);
    if (!doc && error) *error = read.reason;
    return doc;
}

}  // namespace brivatag

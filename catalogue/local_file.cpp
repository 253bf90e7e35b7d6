// Reading one local document: the cache or the hand-placed list.

#include <algorithm>
#include <fstream>

#include "catalogue/document.h"
#include "catalogue/file_buffer.h"
#include "catalogue/json_detail.h"
#include "catalogue/utf8.h"

namespace brivatag {

std::optional<Json> _ler_local(const std::string& caminho, std::string* error) {
    try {
        const auto p = path_from_utf8(caminho);
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) {
            if (error) *error = "not a file";
            return std::nullopt;
        }
        const auto size = std::filesystem::file_size(p, ec);
        std::ifstream f(p, std::ios::binary);
        if (!f) {
            if (error) *error = "cannot open";
            return std::nullopt;
        }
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
        const detail::ReleaseFn release = [&data](std::size_t n) { data.release_prefix(n); };
        return detail::read_json(std::string_view(data.data(), filled), error, &release);
    } catch (...) {
        if (error) *error = "cannot read";
        return std::nullopt;
    }
}

}  // namespace brivatag

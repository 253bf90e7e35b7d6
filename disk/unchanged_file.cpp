// Comparing a file with a text, and renewing its time when they are the same.

#include "disk/unchanged_file.h"

#include <cstring>
#include <filesystem>

#include "disk/file_buffer.h"
#include "disk/path.h"
#include "disk/read_capped.h"

namespace brivatag {

bool renew_if_unchanged(const std::string& caminho, const std::string& texto) {
    const std::filesystem::path p = path_from_utf8(caminho);
    // One byte more than the text: a longer file is not read whole to be told apart.
    FileBuffer buffer(texto.size() + 1);
    const std::optional<std::size_t> n = read_capped(p, buffer, texto.size() + 1);
    if (!n || *n != texto.size() || std::memcmp(buffer.data(), texto.data(), texto.size()) != 0)
        return false;
    std::error_code ec;
    std::filesystem::last_write_time(p, std::filesystem::file_time_type::clock::now(), ec);
    return !ec;
}

}  // namespace brivatag

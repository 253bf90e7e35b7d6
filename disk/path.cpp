// Paths held as UTF-8 text.

#include "disk/path.h"

namespace brivatag {

// Both functions keep text as UTF-8 bytes, one by handing them to the library as char8_t, the
// other by joining plain strings.
std::filesystem::path path_from_utf8(const std::string& utf8) {
    return std::filesystem::path(
        std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string join_path(const std::string& folder, const std::string& name) {
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    // An empty folder is tested first, as back() needs a character.
    if (folder.empty() || folder.back() == '/' || folder.back() == sep) return folder + name;
    return folder + sep + name;
}

}  // namespace brivatag

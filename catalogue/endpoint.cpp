// Where the configuration service is: the built-in base, config_url.txt, the endpoint.

#include <QUtf8StringView>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "catalogue/cloud.h"
#include "catalogue/document.h"
#include "catalogue/utf8.h"

namespace brivatag {

// Set by the build (BRIVATAG_CONFIG_BASE), so the address lives in one place.
const char* const DEFAULT_CONFIG_BASE = BRIVATAG_CONFIG_BASE;

namespace {

// The whole file when it is a regular file that reads; nothing otherwise.
std::optional<std::string> read_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace

std::string resolve_config_base(const std::string& base_dir) try {
    const auto bytes = read_file(path_from_utf8(base_dir) / "config_url.txt");
    if (!bytes || !QUtf8StringView(*bytes).isValidUtf8()) return DEFAULT_CONFIG_BASE;
    std::string base = trim(*bytes);
    if (base.empty()) return DEFAULT_CONFIG_BASE;
    // Only slashes leave an empty base: every fetch then fails, which is what was asked for.
    base.erase(base.find_last_not_of('/') + 1);
    return base;
} catch (...) {
    // A file that fails to read (an I/O error, no memory) leaves the built-in base.
    return DEFAULT_CONFIG_BASE;
}

std::string config_url_for(const std::string& config_base) {
    return config_base + "/api/config";
}

}  // namespace brivatag

#include <QUtf8StringView>
#include <filesystem>

#include "catalogue/cloud.h"
#include "catalogue/document.h"
#include "catalogue/file_buffer.h"

namespace brivatag {

// Set by the build (BRIVATAG_CONFIG_BASE), so the address lives in one place.
const char* const DEFAULT_CONFIG_BASE = BRIVATAG_CONFIG_BASE;

namespace {

// The whole file when it is a regular file that reads within the documents' cap; nothing
// otherwise.
std::optional<std::string> read_file(const std::filesystem::path& caminho) {
    FileBuffer data(0);
    const auto size = read_capped(caminho, data, MAX_DOCUMENT_BYTES, nullptr);
    if (!size) return std::nullopt;
    return std::string(data.data(), *size);
}

}  // namespace

std::string resolve_config_base(const std::string& base_dir) try {
    // Paths are UTF-8 (a plain narrow path would be read in the ANSI code page on Windows).
    const std::filesystem::path pasta(std::u8string(base_dir.begin(), base_dir.end()));
    const auto bytes = read_file(pasta / "config_url.txt");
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

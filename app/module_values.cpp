#include "app/module_values.h"

#include <filesystem>

#include "catalogue/cloud.h"
#include "platform/platform.h"

namespace brivatag {

std::string join_path(const std::string& pasta, const std::string& nome) {
    // Plain text joining keeps UTF-8 paths intact on every system.
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    if (pasta.empty() || pasta.back() == sep || pasta.back() == '/') return pasta + nome;
    return pasta + sep + nome;
}

ModuleValues resolve_module_values(const std::string& exe_dir, const char* ba_home) {
    ModuleValues m;
    m.FONT_BASE = exe_dir;
    m.FONT_DIR = join_path(m.FONT_BASE, "fonts");
    m.HAS_SOUND = has_tone();
    // BA_HOME is used verbatim: a relative value is relative to the working directory.
    m.BASE_DIR = (ba_home && *ba_home) ? std::string(ba_home) : exe_dir;
    m.LISTA_FILE = join_path(m.BASE_DIR, "lista.json");
    m.CACHE_FILE = join_path(m.BASE_DIR, "config_cache.json");
    m.LOCK_FILE = join_path(m.BASE_DIR, "brivatag.lock");
    m.CONFIG_BASE = resolve_config_base(m.BASE_DIR);
    m.CONFIG_URL = m.CONFIG_BASE + "/api/config";
    return m;
}

}  // namespace brivatag

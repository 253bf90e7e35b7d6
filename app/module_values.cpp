#include "app/module_values.h"

#include <filesystem>

#include "catalogue/cloud.h"
#include "platform/platform.h"

namespace brivatag {

std::string juntar(const std::string& pasta, const std::string& nome) {
    // Plain text joining keeps UTF-8 paths intact on every system.
    const char sep = static_cast<char>(std::filesystem::path::preferred_separator);
    if (pasta.empty() || pasta.back() == sep || pasta.back() == '/') return pasta + nome;
    return pasta + sep + nome;
}

ModuleValues resolver_module_values(const std::string& exe_dir, const char* ba_home) {
    ModuleValues m;
    m._FONT_BASE = exe_dir;
    m.FONT_DIR = juntar(m._FONT_BASE, "fonts");
    m.HAS_SOUND = tem_som();
    // BA_HOME is used verbatim: a relative value is relative to the working directory.
    m.BASE_DIR = (ba_home && *ba_home) ? std::string(ba_home) : exe_dir;
    m.LISTA_FILE = juntar(m.BASE_DIR, "lista.json");
    m.CACHE_FILE = juntar(m.BASE_DIR, "config_cache.json");
    m.CONFIG_BASE = resolver_config_base(m.BASE_DIR);
    m.CONFIG_URL = m.CONFIG_BASE + "/api/config";
    return m;
}

}  // namespace brivatag

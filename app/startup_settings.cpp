// What start-up resolves once: the folders, the file paths, the tone and the service's address.

#include "app/startup_settings.h"

#include "cloud/cloud.h"
#include "text/utf8.h"
#include "platform/platform.h"

namespace brivatag {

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
    m.CONFIG_URL = config_url_for(m.CONFIG_BASE);
    return m;
}

}  // namespace brivatag

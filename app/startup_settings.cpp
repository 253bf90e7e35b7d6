// What start-up resolves once: the folders, the file paths, the tone, the service's address and
// the sync period.

#include "app/startup_settings.h"

#include <charconv>
#include <string_view>

#include "cloud/endpoint.h"
#include "disk/path.h"
#include "platform/platform.h"

namespace brivatag {

int sync_seconds_of(const char* text) {
    if (!text || !*text) return SYNC_SEG;
    const std::string_view s(text);
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return SYNC_SEG;
    return value >= 2 && value <= SYNC_SEG ? value : SYNC_SEG;
}

StartupSettings resolve_startup_settings(const std::string& exe_dir, const char* ba_home,
                                         const char* sync_seconds) {
    StartupSettings m;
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
    m.sync_seconds = sync_seconds_of(sync_seconds);
    return m;
}

}  // namespace brivatag

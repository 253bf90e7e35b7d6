#pragma once
// What is resolved once at start, before the App exists, and never re-read.

#include <string>

namespace brivatag {

// s between two cloud refreshes; a build setting, which only the soak run's build changes
#ifndef BRIVATAG_SYNC_SEG
#define BRIVATAG_SYNC_SEG 180
#endif
inline constexpr int SYNC_SEG = BRIVATAG_SYNC_SEG;

struct ModuleValues {
    // The resource folder, what ships with the program: the executable's folder, which holds the
    // brand fonts in fonts/.
    std::string FONT_BASE;
    std::string FONT_DIR;
    bool HAS_SOUND = false;
    std::string BASE_DIR;  // data folder: the store's files
    std::string LISTA_FILE;
    std::string CACHE_FILE;
    std::string LOCK_FILE;  // held by the one process that runs on this data folder
    std::string CONFIG_BASE;
    std::string CONFIG_URL;
};

// `exe_dir`: the folder that holds the executable. `ba_home`: the BA_HOME variable or null.
ModuleValues resolve_module_values(const std::string& exe_dir, const char* ba_home);

}  // namespace brivatag

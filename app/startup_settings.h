#pragma once
// What is resolved once at start, before the App exists, and never re-read.

#include <string>

namespace brivatag {

// s between two cloud refreshes
inline constexpr int SYNC_SEG = 180;

// The environment variable that shortens the sync period, for the tests that replace the
// catalogue many times in a few minutes; the program as shipped never sets it.
inline constexpr const char* SYNC_SECONDS_VARIABLE = "BRIVATAG_SYNC_SECONDS";

struct StartupSettings {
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
    int sync_seconds = SYNC_SEG;  // between two syncs
};

// `exe_dir`: the folder that holds the executable. `ba_home`: the BA_HOME variable or null.
// `sync_seconds`: the SYNC_SECONDS_VARIABLE's text or null.
StartupSettings resolve_startup_settings(const std::string& exe_dir, const char* ba_home,
                                         const char* sync_seconds = nullptr);

// The sync period a SYNC_SECONDS_VARIABLE text asks for: a whole number of seconds from 2 (a
// sync sleeps 1 s before it gives memory back) to SYNC_SEG; SYNC_SEG for null or anything else.
int sync_seconds_of(const char* text);

}  // namespace brivatag

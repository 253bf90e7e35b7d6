#pragma once
// Where the configuration service is: the built-in base, or the one config_url.txt names.

#include <string>

namespace brivatag {

// Built-in base address of the configuration service (a build setting).
extern const char* const DEFAULT_CONFIG_BASE;

// Whether `config_base` could name a service at all: false for an address under the reserved
// .invalid name (the built-in base of a build that was given none), which never resolves.
bool names_a_service(const std::string& config_base);

// CONFIG_BASE from `config_url.txt` in the data folder, else the built-in base; no trailing "/".
std::string resolve_config_base(const std::string& base_dir);

// The same, with where it came from.
struct ConfigBaseSource {
    std::string base;
    bool from_file = false;   // config_url.txt gave it
    bool had_bom = false;     // config_url.txt began with a byte-order mark, skipped
    std::string file_unused;  // why config_url.txt gave nothing: "is missing", "is empty", ...
};
ConfigBaseSource explain_config_base(const std::string& base_dir);

// CONFIG_URL: the base followed by "/api/config".
std::string config_url_for(const std::string& config_base);

// Whether the base's path already ends in "/api/config": the program adds it once more and asks
// ".../api/config/api/config", as the one rule for CONFIG_URL says.
bool repeats_endpoint(const std::string& config_base);

}  // namespace brivatag

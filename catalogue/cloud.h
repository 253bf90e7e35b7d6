#pragma once
// The configuration service: where it is, the fetch, and the atomic write of the cache.

#include <optional>
#include <string>

#include "catalogue/json.h"

namespace brivatag {

// Built-in base address of the configuration service (a build setting).
extern const char* const DEFAULT_CONFIG_BASE;

// CONFIG_BASE from `config_url.txt` in the data folder, else the built-in base; no trailing "/".
std::string resolve_config_base(const std::string& base_dir);

// CONFIG_URL: the base followed by "/api/config".
std::string config_url_for(const std::string& config_base);

// GET `config_url`?t=<unix seconds> with Qt Network on the calling thread (a QCoreApplication
// must exist; any thread will do). On success the document (an object holding `produtos`),
// already written to `cache_file` in the cache form. Nothing on any failure; never throws.
std::optional<Json> _buscar_nuvem(const std::string& config_url, const std::string& cache_file,
                                  std::string* error = nullptr);

// Writes `texto` to `<caminho>.tmp`, flushes it to disk and renames it over `caminho`.
bool _gravar_atomico(const std::string& caminho, const std::string& texto,
                     std::string* error = nullptr);

}  // namespace brivatag

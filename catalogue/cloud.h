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

// The same, with where it came from.
struct ConfigBaseSource {
    std::string base;
    bool from_file = false;   // config_url.txt gave it
    bool had_bom = false;     // config_url.txt began with a byte-order mark, skipped
    std::string file_unused;  // why config_url.txt gave nothing: missing, a folder, ...
};
ConfigBaseSource explain_config_base(const std::string& base_dir);

// CONFIG_URL: the base followed by "/api/config".
std::string config_url_for(const std::string& config_base);

// The fetch without the cache write: the document (an object holding `produtos`), or nothing
// with the reason in `error` (an HTTP status, a network, TLS or time-out error, not JSON, ...).
// Never throws.
std::optional<Json> fetch_document(const std::string& config_url, std::string* error = nullptr);

// GET `config_url`?t=<unix seconds> with Qt Network on the calling thread (a QCoreApplication
// must exist; any thread will do). On success the document (an object holding `produtos`),
// already written to `cache_file` in the cache form (`fetch_document`, then `write_json` and
// `_gravar_atomico`). Nothing on any failure; never throws.
std::optional<Json> _buscar_nuvem(const std::string& config_url, const std::string& cache_file,
                                  std::string* error = nullptr);

// Writes `texto` to `<caminho>.tmp`, flushes it to disk and renames it over `caminho`.
bool _gravar_atomico(const std::string& caminho, const std::string& texto,
                     std::string* error = nullptr);

}  // namespace brivatag

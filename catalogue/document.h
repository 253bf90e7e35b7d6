#pragma once
// The configuration document: its local sources, the order in which sources are tried, and its
// normalisation into a settings snapshot.

#include <functional>
#include <optional>
#include <string>

#include "catalogue/config.h"
#include "catalogue/json.h"

namespace brivatag {

// Text form of a value (a code, a price, an add code), trimming and truthiness.
std::string text_of(const Json& value);
std::string trim(std::string_view text);
bool truthy(const Json& value);

// Reads and parses one local file; nothing on any failure (missing, unreadable, bad UTF-8, BOM,
// bad JSON), with a short reason in `error`.
std::optional<Json> _ler_local(const std::string& caminho, std::string* error = nullptr);

// Where the document may come from. `cloud` is the cloud fetch: it returns an object that holds
// `produtos` (already cached) or nothing.
struct Sources {
    std::function<std::optional<Json>()> cloud;
    std::string cache_file;
    std::string lista_file;
};

// Builds a snapshot from the document (the normalisation alone).
Config normalise(const Json& document);

// Cloud first when `tentar_nuvem`, then the cache file, then lista.json, then the empty document.
// No failure of a source leaves it; only running out of memory does (as std::bad_alloc).
Config carregar_config(const Sources& sources, bool tentar_nuvem = true);

}  // namespace brivatag

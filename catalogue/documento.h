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
std::string texto_de(const Json& valor);
std::string aparar(std::string_view texto);
bool verdade(const Json& valor);

// Reads and parses one local file; nothing on any failure (missing, unreadable, bad UTF-8, BOM,
// bad JSON), with a short reason in `erro`.
std::optional<Json> _ler_local(const std::string& caminho, std::string* erro = nullptr);

// Where the document may come from. `nuvem` is the cloud fetch: it returns an object that holds
// `produtos` (already cached) or nothing.
struct Fontes {
    std::function<std::optional<Json>()> nuvem;
    std::string cache_file;
    std::string lista_file;
};

// Builds a snapshot from the document (the normalisation alone).
Config normalizar(const Json& documento);

// Cloud first when `tentar_nuvem`, then the cache file, then lista.json, then the empty document.
// No failure of a source leaves it; only running out of memory does (as std::bad_alloc).
Config carregar_config(const Fontes& fontes, bool tentar_nuvem = true);

}  // namespace brivatag

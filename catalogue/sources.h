#pragma once
// Where the configuration document may come from, the order in which its sources are tried, and
// the settings snapshot loaded from the first that gives one.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/config.h"
#include "json/io.h"
#include "json/json.h"

namespace brivatag {

// Where the document may come from. `cloud` is the cloud fetch: it returns an object that holds
// `produtos` (already cached) or nothing.
struct Sources {
    std::function<std::optional<Json>()> cloud;
    std::string cache_file;
    std::string lista_file;
    // What the values of one local file may take (tests lower it).
    std::size_t value_budget = MAX_VALUE_BYTES;
};

// Which source gave the document, and the document itself (null when none gave one, or when the
// source that ended the search held only null: both mean the empty document).
enum class DocumentSource { None, Cloud, Cache, Lista };
struct ChosenDocument {
    Json document;
    DocumentSource source = DocumentSource::None;
};
ChosenDocument choose_document(const Sources& sources, bool tentar_nuvem = true);

// Cloud first when `tentar_nuvem`, then the cache file, then lista.json, then the empty document
// (choose_document), normalised. No failure of a source leaves it; only running out of memory
// does (as std::bad_alloc).
Config carregar_config(const Sources& sources, bool tentar_nuvem = true);

}  // namespace brivatag

// The order in which the document's sources are tried.

#include <new>

#include "catalogue/document.h"

namespace brivatag {

Config carregar_config(const Sources& sources, bool tentar_nuvem) {
    std::optional<Json> doc;
    if (tentar_nuvem && sources.cloud) {
        try {
            doc = sources.cloud();
        } catch (const std::bad_alloc&) {
            // Not a failed source: a sync keeps its snapshot rather than fall back to a file.
            throw;
        } catch (...) {
            doc.reset();
        }
        if (doc && !doc->is_object()) doc.reset();
    }
    for (const std::string* file : {&sources.cache_file, &sources.lista_file}) {
        if (doc) break;
        if (file->empty()) continue;
        doc = _ler_local(*file);
        if (doc && !doc->is_object() && !doc->is_null()) doc.reset();
    }
    // No source, or a source holding only null: the empty document.
    if (!doc || doc->is_null()) return Config{};
    return normalise(*doc);
}

}  // namespace brivatag

// The order in which the document's sources are tried.

#include "catalogue/sources.h"

#include <new>

#include "catalogue/local_file.h"
#include "catalogue/normalise.h"

namespace brivatag {

ChosenDocument choose_document(const Sources& sources, bool tentar_nuvem) {
    ChosenDocument chosen;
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
        if (doc) chosen.source = DocumentSource::Cloud;
    }
    const std::pair<const std::string*, DocumentSource> local[] = {
        {&sources.cache_file, DocumentSource::Cache}, {&sources.lista_file, DocumentSource::Lista}};
    for (const auto& [file, source] : local) {
        if (doc) break;
        if (file->empty()) continue;
        LocalRead read;
        read.value_budget = sources.value_budget;
        doc = _ler_local(*file, source == DocumentSource::Lista, read);
        if (doc && !doc->is_object() && !doc->is_null()) doc.reset();
        if (doc) chosen.source = source;
    }
    if (doc) chosen.document = std::move(*doc);
    return chosen;
}

Config carregar_config(const Sources& sources, bool tentar_nuvem) {
    const ChosenDocument chosen = choose_document(sources, tentar_nuvem);
    // No source, or a source holding only null: the empty document.
    if (chosen.document.is_null()) return Config{};
    return normalise(chosen.document);
}

}  // namespace brivatag

// The normalisation of a chosen document into a settings snapshot.

#include "catalogue/normalise.h"

#include "catalogue/keys.h"
#include "catalogue/seconds.h"
#include "catalogue/text_form.h"

namespace brivatag {

namespace {

// True when trim() would give `s` back unchanged and it is not empty: both ends are ASCII and
// not blank.
bool no_blank_ends(std::string_view s) {
    auto plain = [](unsigned char c) { return c > 0x20 && c < 0x80; };
    return !s.empty() && plain(s.front()) && plain(s.back());
}

}  // namespace

std::string catalogue_key(const Json& entry) {
    if (!entry.is_object()) return {};
    const Json* cod = entry.get(KEY_CODBARRAS);
    if (!cod) return {};
    if (cod->is_string() && no_blank_ends(cod->text()))
        return std::string(cod->text());  // the usual case
    return trim(text_of(*cod));
}

// Documents of the wrong shape never stop the program:
// - a source (local file or cloud answer) that is neither an object nor null counts as failed,
//   and the search moves on to the next source;
// - a `produtos` that is not an array gives an empty catalogue, the switches being read as usual;
// - an element of `produtos` that is not an object is passed over alone.
// Running out of memory is not a source failure: it leaves as an exception, so that a sync keeps
// the snapshot in force instead of publishing an empty one.
Config normalise(const Json& document) {
    Config c;
    if (const Json* produtos = document.get(KEY_PRODUTOS); produtos && produtos->is_array()) {
        c.produtos.reserve(produtos->items().size());
        for (const Json& entry : produtos->items()) {
            const std::string code = catalogue_key(entry);
            if (!code.empty()) c.produtos.insert(code, entry);
        }
    }
    const Json* diag = document.get(KEY_DIAGNOSTICO);
    c.diag = diag && truthy(*diag);
    const Json* som = document.get("som");
    c.som = !som || truthy(*som);
    c.auto_fecha = auto_close_of(document.get(KEY_SEGUNDOS_POPUP));
    return c;
}

}  // namespace brivatag

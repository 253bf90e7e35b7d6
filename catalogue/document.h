#pragma once
// The configuration document: its local sources, the order in which sources are tried, and its
// normalisation into a settings snapshot.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "catalogue/config.h"
#include "json/io.h"
#include "json/json.h"

namespace brivatag {

// Text form of a value (a code, a price, an add code), trimming and truthiness.
std::string text_of(const Json& value);
std::string trim(std::string_view text);
bool truthy(const Json& value);

// The largest document taken from a file of the data folder or from the service, in bytes:
// room for a large list with embedded photos; anything beyond it is a broken or endless source.
// What its values may take once read is capped too (MAX_VALUE_BYTES), which a list of some
// 280,000 ordinary products reaches first.
inline constexpr std::size_t MAX_DOCUMENT_BYTES = std::size_t{256} << 20;

// Reads and parses one local file; nothing on any failure (missing, unreadable, larger than
// MAX_DOCUMENT_BYTES, values over MAX_VALUE_BYTES, bad UTF-8, BOM, bad JSON), with a short reason
// in `error`. Running out of
// memory is no failure of the file: it leaves as std::bad_alloc.
std::optional<Json> _ler_local(const std::string& caminho, std::string* error = nullptr);

// What reading a local file found.
struct LocalRead {
    // Given by the caller: the memory the file's values may take (tests lower it).
    std::size_t value_budget = MAX_VALUE_BYTES;
    enum class Failure { None, Missing, NotAFile, Unreadable, NotUtf8, NotJson };
    Failure failure = Failure::None;
    std::string reason;        // why it failed; a JSON error gives its line and column
    bool skipped_bom = false;  // a leading byte-order mark was taken off
};
// The same, by the rules of one source: a file a person writes (`hand_written`: lista.json) may
// begin with a UTF-8 byte-order mark, as Windows Notepad saves one, and one is skipped; the
// cache is our own and has none.
std::optional<Json> _ler_local(const std::string& caminho, bool hand_written, LocalRead& read);

// Where the document may come from. `cloud` is the cloud fetch: it returns an object that holds
// `produtos` (already cached) or nothing.
struct Sources {
    std::function<std::optional<Json>()> cloud;
    std::string cache_file;
    std::string lista_file;
    // What the values of one local file may take (tests lower it).
    std::size_t value_budget = MAX_VALUE_BYTES;
};

// Builds a snapshot from the document (the normalisation alone).
Config normalise(const Json& document);

// The code an entry of `produtos` is catalogued under: its `codbarras` as text, trimmed. Empty
// when the entry is passed over (not an object, no code, or only blanks).
std::string catalogue_key(const Json& entry);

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

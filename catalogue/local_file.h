#pragma once
// Reading one local document: the cache or the hand-placed list.

#include <cstddef>
#include <optional>
#include <string>

#include "json/io.h"
#include "json/json.h"

namespace brivatag {

// The largest document taken from a file of the data folder or from the service, in bytes:
// room for a large list with embedded photos; anything beyond it is a broken or endless source.
// What its values may take once read is capped too (MAX_VALUE_BYTES), which only documents of
// many tiny values reach first: about 800,000 ordinary products fill this cap, and the previous
// and the new catalogue of a sync, each with its text, fit in a gigabyte.
inline constexpr std::size_t MAX_DOCUMENT_BYTES = std::size_t{256} << 20;

// Reads and parses one local file; nothing on any failure (missing, unreadable, larger than
// MAX_DOCUMENT_BYTES, values over MAX_VALUE_BYTES, bad UTF-8, BOM, bad JSON), with a short reason
// in `error`. Running out of memory is no failure of the file: it leaves as std::bad_alloc.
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

}  // namespace brivatag

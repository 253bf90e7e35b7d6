#pragma once
// Reading JSON text and writing the one-line cache form.

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace brivatag {

// Reads one JSON value from UTF-8 bytes: RFC 8259 plus the bare tokens NaN, Infinity and
// -Infinity. Integers keep their exact digits; a repeated key keeps its first place and its last
// value. On failure returns nothing and, when `error` is given, a short reason. Running out of
// memory is not a failure of the text: it leaves as std::bad_alloc.
std::optional<Json> read_json(std::string_view text, std::string* error = nullptr);

// One leading UTF-8 byte-order mark, as Windows Notepad writes at the start of a file, is taken
// off `text`; true when there was one. Only for the files a person writes (lista.json,
// config_url.txt): the cache is our own, and the service's body keeps the reader's rules.
inline bool skip_bom(std::string_view& text) {
    constexpr std::string_view BOM = "\xEF\xBB\xBF";
    if (text.substr(0, BOM.size()) != BOM) return false;
    text.remove_prefix(BOM.size());
    return true;
}

// Writes `value` in the cache form (one line, ", " and ": ", UTF-8, NaN/Infinity as bare tokens).
// Fails, leaving `out` unspecified, on a string holding a lone surrogate; running out of memory
// leaves as std::bad_alloc.
bool write_json(const Json& value, std::string& out, std::string* error = nullptr);

}  // namespace brivatag

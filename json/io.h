#pragma once
// Reading JSON text and writing the one-line cache form.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace brivatag {

// The memory that the values read from one document may take, counted as the reader builds them:
// each value's slot, the heap text of its long strings, each container's block. The byte cap
// bounds the text, not the values: a few bytes such as "[]," cost a hundred bytes or more once
// read, so a capped document of tiny values would otherwise take gigabytes. Over this a document
// fails like any bad one. A long text left in the document's text costs only its slot, the text
// being bounded by the byte cap, so a product of ordinary size (some 340 bytes of text) counts
// about 270 bytes: the byte cap, not this, is what a list of ordinary products meets first. The
// previous and the new catalogue of a sync, each with its text, fit in a gigabyte.
inline constexpr std::size_t MAX_VALUE_BYTES = std::size_t{256} << 20;

// Reads one JSON value from UTF-8 bytes: RFC 8259 plus the bare tokens NaN, Infinity and
// -Infinity. Integers keep their exact digits; a repeated key keeps its first place and its last
// value. On failure returns nothing and, when `error` is given, a short reason; values that would
// take more than MAX_VALUE_BYTES fail too. Running out of memory is not a failure of the text: it
// leaves as std::bad_alloc.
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

// The name of the encoding when `text` is UTF-16: it begins with a UTF-16 byte-order mark
// ("UTF-16 LE" or "UTF-16 BE", as Windows Notepad offers them), or, without one, its first
// character is a plain ASCII one beside a NUL byte, which no UTF-8 document holds (other
// programs save UTF-16 so). Else nullptr. The files a person writes are read as UTF-8 only;
// this names what was found instead.
inline const char* utf16_encoding(std::string_view text) {
    if (text.substr(0, 2) == "\xFF\xFE") return "UTF-16 LE";
    if (text.substr(0, 2) == "\xFE\xFF") return "UTF-16 BE";
    if (text.size() < 2) return nullptr;
    const auto ascii = [](char c) { return c != '\0' && static_cast<unsigned char>(c) < 0x80; };
    if (ascii(text[0]) && text[1] == '\0') return "UTF-16 LE without a byte-order mark";
    if (text[0] == '\0' && ascii(text[1])) return "UTF-16 BE without a byte-order mark";
    return nullptr;
}

// Writes `value` in the cache form (one line, ", " and ": ", UTF-8, NaN/Infinity as bare tokens).
// Fails, leaving `out` unspecified, on a string holding a lone surrogate; running out of memory
// leaves as std::bad_alloc.
bool write_json(const Json& value, std::string& out, std::string* error = nullptr);

// The same, failing (without going on to the end) once the text would be longer than
// `max_bytes`.
bool write_json(const Json& value, std::string& out, std::size_t max_bytes,
                std::string* error = nullptr);

}  // namespace brivatag

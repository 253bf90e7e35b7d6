#pragma once
// Reading JSON text and writing it in one line: everything a caller of the library may use, with
// every way a read or a write can fail.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace brivatag {

// The memory that the values read from one text may take by default, counted as the reader builds
// them: each value's slot, the heap text of its long strings, each container's block. A cap on
// the text's length does not bound this: a few bytes such as "[]," cost a hundred bytes or more
// once read, so a text of tiny values would otherwise take gigabytes. Over it the read fails
// (ReadError::over_budget). A long text left in a kept text (ReadOptions::keep_text) costs only
// its slot, so a value with some 340 bytes of ordinary text counts about 270 bytes.
inline constexpr std::size_t MAX_VALUE_BYTES = std::size_t{256} << 20;

// How one read may go.
struct ReadOptions {
    // The memory the values may take, as the reader counts it (see MAX_VALUE_BYTES).
    std::size_t value_budget = MAX_VALUE_BYTES;
    // When set, it owns `text` and the values keep it alive: long texts without escapes are left
    // where they stand instead of copied, so that a document's texts are not held twice while it
    // is read (and, read from a mapped file, not copied at all).
    std::shared_ptr<const void> keep_text;
};

// Why a read failed, and where.
struct ReadError {
    // A short reason ("':' expected", "invalid UTF-8", "byte-order mark", "nested too deep"...).
    std::string reason;
    // Where the reader stopped: the byte offset into the text, and the line and column (counted
    // in characters, from 1) for a person to look at.
    std::size_t offset = 0, line = 0, column = 0;
    // The values would have taken more than the budget: the text is not broken, only too large.
    bool over_budget = false;

    // "<reason> at line L, column C".
    std::string describe() const;
};

struct ReadResult {
    std::optional<Json> value;  // nothing on failure
    ReadError error;            // set on failure only
};

// Reads one JSON value from UTF-8 bytes: RFC 8259 plus the bare tokens NaN, Infinity and
// -Infinity. Integers keep their exact digits; a repeated key keeps its first place and its last
// value. Fails on invalid UTF-8, a byte-order mark (strip it first, where it is allowed), nesting
// deeper than 1,000 levels, and values that would take more than the budget. Running out of
// memory is not a failure of the text: it leaves as std::bad_alloc.
ReadResult read_json(std::string_view text, const ReadOptions& options);
// The same with the default options; on failure, `error` gets ReadError::describe().
std::optional<Json> read_json(std::string_view text, std::string* error = nullptr);

// How one write may go.
struct WriteOptions {
    // A string holding a lone surrogate is written with a \u escape for it instead of failing
    // (for text meant for a person; such a text is not valid JSON for every reader).
    bool lenient_surrogates = false;
    // Fails, without going on to the end, once the text would be longer than this.
    std::size_t max_bytes = SIZE_MAX;
};

// Writes `value` as one line: ", " and ": ", members in their order, integers in their exact
// digits, doubles in their shortest round-trip form, NaN/Infinity as bare tokens, UTF-8 as it is
// with only '"', '\\' and control characters escaped. Appends to `out`; on failure (a lone
// surrogate, the length limit) `out` is left unspecified and `error` says why. Running out of
// memory leaves as std::bad_alloc.
bool write_json(const Json& value, std::string& out, const WriteOptions& options,
                std::string* error = nullptr);
// The same with the default options; `out` is replaced.
bool write_json(const Json& value, std::string& out, std::string* error = nullptr);
// The same within `max_bytes`; `out` is replaced.
bool write_json(const Json& value, std::string& out, std::size_t max_bytes,
                std::string* error = nullptr);

}  // namespace brivatag

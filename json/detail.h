#pragma once
// Pieces shared by the reader, the writer and the text form; not part of the catalogue's API.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "json/io.h"
#include "json/json.h"

namespace brivatag::detail {

// Lets the reader fill a value in place instead of moving it into its slot.
struct Access {
    static void set_text(Json& j, std::string_view text, bool integer) {
        j.set_text(integer ? Json::Type::Integer : Json::Type::String, text);
    }
    // A long text left where it stands in the document's text, which the caller keeps alive.
    static void set_text_in_store(Json& j, std::string_view text, bool integer) {
        j.destroy();
        j.store(text.data());
        const auto n = static_cast<std::uint32_t>(text.size());
        std::memcpy(j.raw_ + sizeof(const char*), &n, sizeof n);
        j.small_ = Json::IN_STORE;
        j.type_ = integer ? Json::Type::Integer : Json::Type::String;
    }
};

// `text` is an optional '-', digits with an optional point and fraction (one side may be empty)
// and an optional exponent, already checked. Correctly rounded; beyond the range of a double it
// gives an infinity or a zero of the right sign.
double parse_double(std::string_view text);

// Appends a finite double as its shortest round-trip digits, laid out plain for decimal
// exponents -4 to 15 (a whole value gets ".0") and as d.ddde+XX otherwise.
void format_double(double d, std::string& out);

// How one read may go.
struct ReadOptions {
    // The memory the values may take, as the reader counts it (see MAX_VALUE_BYTES).
    std::size_t value_budget = MAX_VALUE_BYTES;
    // When set, it owns the text being read and the values keep it alive: long texts without
    // escapes are left where they stand instead of copied, so that a document's texts are not
    // held twice while it is read (and, read from a file, not copied at all).
    std::shared_ptr<const void> keep_text;
};

struct ReadOutcome {
    std::optional<Json> value;
    bool over_budget = false;  // failed because the values would pass `value_budget`
};

ReadOutcome read_json(std::string_view text, std::string* error, const ReadOptions& options);

// The cache form; `lenient` writes a lone surrogate as a \u escape instead of failing. Stops,
// failing, once `out` holds more than `limit` bytes.
bool write_value(const Json& value, std::string& out, bool lenient, std::string* error,
                 std::size_t limit = SIZE_MAX);

}  // namespace brivatag::detail

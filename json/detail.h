#pragma once
// Pieces shared by the reader, the writer and the text form; not part of the catalogue's API.

#include <cstddef>
#include <cstdint>
#include <functional>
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
};

// `text` is an optional '-', digits with an optional point and fraction (one side may be empty)
// and an optional exponent, already checked. Correctly rounded; beyond the range of a double it
// gives an infinity or a zero of the right sign.
double parse_double(std::string_view text);

// Appends a finite double as its shortest round-trip digits, laid out plain for decimal
// exponents -4 to 15 (a whole value gets ".0") and as d.ddde+XX otherwise.
void format_double(double d, std::string& out);

// Told now and then how many leading bytes of the text the reader will not look at again.
using ReleaseFn = std::function<void(std::size_t)>;

// How one read may go.
struct ReadOptions {
    // Lets the caller give back the memory of the text already read.
    const ReleaseFn* release = nullptr;
    // The memory the values may take, as the reader counts it (see MAX_VALUE_BYTES).
    std::size_t value_budget = MAX_VALUE_BYTES;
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

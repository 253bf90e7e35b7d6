// How a document value becomes text (a code, a price, an add code) or a switch.

#include "catalogue/text_form.h"

#include <cmath>

#include "json/io.h"
#include "json/number.h"
#include "text/characters.h"
#include "text/utf8.h"

namespace brivatag {

std::string text_of(const Json& value) {
    switch (value.type()) {
        case Json::Type::Null:
            return {};
        case Json::Type::Bool:
            return value.as_bool() ? "True" : "False";
        case Json::Type::String:
            return std::string(value.text());
        case Json::Type::Integer: {
            const std::string_view d = value.text();
            if (!d.empty() && d.front() == '-' &&
                d.find_first_not_of('0', 1) == std::string_view::npos) {
                return std::string(d.substr(1));
            }
            return std::string(d);
        }
        case Json::Type::Double: {
            double d = value.as_double();
            if (std::isnan(d)) return "nan";
            if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
            std::string s;
            format_double(d, s);
            return s;
        }
        case Json::Type::Array:
        case Json::Type::Object: {
            // Containers read as their cache-form JSON text ("[]" and "{}" when empty), with a
            // lone surrogate escaped rather than refused, so the text is never empty.
            std::string s;
            try {
                WriteOptions lenient;
                lenient.lenient_surrogates = true;
                if (write_json(value, s, lenient)) return s;
            } catch (...) {
            }
            return value.is_array() ? "[]" : "{}";
        }
    }
    return {};
}

std::string trim(std::string_view text) {
    std::size_t start = 0, end = text.size();
    while (start != end) {
        const Utf8Char ch = utf8_char_at(text, start);
        if (!ch.valid || !is_blank(ch.c)) break;
        start = ch.end();
    }
    while (end != start) {
        const Utf8Char ch = utf8_char_before(text, end);
        if (!ch.valid || !is_blank(ch.c) || ch.offset < start) break;
        end = ch.offset;
    }
    return std::string(text.substr(start, end - start));
}

bool truthy(const Json& value) {
    switch (value.type()) {
        case Json::Type::Null:
            return false;
        case Json::Type::Bool:
            return value.as_bool();
        case Json::Type::Integer:
            return value.text().find_first_not_of("-0") != std::string::npos;
        case Json::Type::Double:
            return value.as_double() != 0.0;  // NaN is true
        case Json::Type::String:
            return !value.text().empty();
        case Json::Type::Array:
            return !value.items().empty();
        case Json::Type::Object:
            return !value.members().empty();
    }
    return false;
}

}  // namespace brivatag

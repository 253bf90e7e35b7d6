// How a document value becomes text (a code, a price, an add code) or a switch.

#include "catalogue/text_form.h"

#include <cmath>

#include "json/io.h"
#include "json/number.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

bool blank(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at `p`, with its length; invalid bytes count as one non-blank character.
std::size_t decode(const unsigned char* p, const unsigned char* end, char32_t& cp) {
    if (*p < 0x80) {
        cp = *p;
        return 1;
    }
    std::size_t n = decode_utf8_sequence(p, end, cp);
    if (n == 0) {
        cp = 0xFFFD;
        return 1;
    }
    return n;
}

}  // namespace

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
    const auto* start = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = start + text.size();
    char32_t cp;
    while (start != end) {
        std::size_t n = decode(start, end, cp);
        if (!blank(cp)) break;
        start += n;
    }
    while (end != start) {
        const unsigned char* p = utf8_last_start(start, end);
        std::size_t n = decode(p, end, cp);
        if (p + n != end) {  // stray continuation bytes: not blank
            break;
        }
        if (!blank(cp)) break;
        end = p;
    }
    return std::string(reinterpret_cast<const char*>(start), end - start);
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

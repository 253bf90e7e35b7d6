// The one-line form: ", " and ": ", UTF-8 as itself, numbers that read back the same.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "json/io.h"
#include "json/number.h"
#include "text/utf8.h"

namespace brivatag {

// Needs a finite number: write_value handles NaN and the infinities before calling. The result
// holds a point or an exponent in every layout, so the reader takes it back as a double and not as
// an integer.
void format_double(double d, std::string& out) {
    char buf[64];
    // Scientific form gives the shortest round-trip digits with their exponent, which are then
    // laid out again.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    // The sign goes out first, which leaves only digits to lay out; minus zero becomes "-0.0".
    if (!t.empty() && t.front() == '-') {
        out += '-';
        t.remove_prefix(1);
    }
    std::size_t e = t.find('e');
    std::string digits;
    // 123.45 arrives as "1.2345e+02" and becomes digits "12345" with exponent 2, the point
    // belonging after the first digit.
    for (char c : t.substr(0, e)) {
        if (c != '.') digits += c;
    }
    const int exponent = std::atoi(std::string(t.substr(e + 1)).c_str());
    const int n = static_cast<int>(digits.size());
    // Positional layout from 0.0001 up to below 1e16; outside that, 0.00001 is written "1e-05" and
    // 1e16 is "1e+16".
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) {
            out += "0.";
            // 0.00123 has digits "123" and exponent -3, so two zeros follow the point.
            out.append(static_cast<std::size_t>(-exponent - 1), '0');
            out += digits;
        } else if (n <= exponent + 1) {
            // A whole number: 1200 has digits "12" and exponent 3, so two zeros fill it up before
            // ".0".
            out += digits;
            out.append(static_cast<std::size_t>(exponent + 1 - n), '0');
            out += ".0";
        } else {
            // With digits "12345" and exponent 2, the first three go before the point and "45"
            // after it.
            out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
            out += '.';
            out.append(digits, static_cast<std::size_t>(exponent + 1));
        }
        return;
    }
    out += digits[0];
    if (n > 1) {
        out += '.';
        out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    int a = std::abs(exponent);
    // The exponent takes at least two digits; one of three digits is written as it is.
    if (a < 10) out += '0';
    out += std::to_string(a);
}

namespace {

const char HEX[] = "0123456789abcdef";

void escape_u(unsigned v, std::string& out) {
    out += "\\u";
    out += HEX[(v >> 12) & 0xF];
    out += HEX[(v >> 8) & 0xF];
    out += HEX[(v >> 4) & 0xF];
    out += HEX[v & 0xF];
}

// Text that needs no escape is copied in runs: chunk marks the start of the bytes not yet written,
// and dump appends them up to p. On failure, out keeps the part already written.
bool write_string(std::string_view s, std::string& out, bool lenient, std::string* error) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    out += '"';
    const auto* chunk = p;
    auto dump = [&] { out.append(reinterpret_cast<const char*>(chunk), p - chunk); };
    while (p != end) {
        unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            char32_t cp;
            std::size_t n = decode_utf8_sequence(p, end, cp);
            if (n != 0) {
                // Valid sequences stay in the current run and are copied unchanged.
                p += n;
                continue;
            }
            // A lone surrogate from a \u escape sits here in its 3-byte form.
            bool surrogate =
                c == 0xED && end - p >= 3 && p[1] >= 0xA0 && p[1] <= 0xBF && (p[2] & 0xC0) == 0x80;
            // Strict mode stops at the first bad sequence; lenient mode replaces it with an escape
            // and goes on.
            if (!lenient) {
                if (error) *error = surrogate ? "lone surrogate" : "invalid UTF-8";
                return false;
            }
            dump();
            if (surrogate) {
                // Rebuilds the code unit from its low 12 bits: ED A0 80 gives 0xD000 | 0x800 | 0 =
                // 0xD800.
                escape_u(0xD000u | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), out);
                p += 3;
            } else {
                escape_u(0xFFFD, out);
                // Moves on by a single byte, so valid text right after a bad byte is still kept.
                ++p;
            }
            chunk = p;
            continue;
        }
        dump();
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                escape_u(c, out);
                break;
        }
        chunk = ++p;
    }
    dump();
    out += '"';
    return true;
}

bool too_long(std::string* error) {
    if (error) *error = "longer than allowed";
    return false;
}

// Works on the digits as text, so an integer of any length is written exactly.
bool write_integer(std::string_view digits, std::string& out, std::string* error) {
    std::string_view d = digits;
    std::string_view body = !d.empty() && d.front() == '-' ? d.substr(1) : d;
    if (body.empty() || body.find_first_not_of("0123456789") != std::string_view::npos) {
        if (error) *error = "integer without digits";
        return false;
    }
    // Minus zero is written as 0, as every other writer of this form does.
    if (body.find_first_not_of('0') == std::string_view::npos) d = body;
    out += d;
    return true;
}

// Appends to out and calls itself for nested values. The limit applies to the whole of out, not to
// one container, and is tested only after each element or member, so out can pass it by one scalar
// or key before the writing stops.
bool write_value(const Json& v, std::string& out, bool lenient, std::string* error,
                 std::size_t limit) {
    switch (v.type()) {
        case Json::Type::Null:
            out += "null";
            return true;
        case Json::Type::Bool:
            out += v.as_bool() ? "true" : "false";
            return true;
        case Json::Type::Integer:
            return write_integer(v.text(), out, error);
        case Json::Type::Double: {
            double d = v.as_double();
            if (std::isnan(d)) {
                out += "NaN";
            } else if (std::isinf(d)) {
                out += d > 0 ? "Infinity" : "-Infinity";
            } else {
                format_double(d, out);
            }
            return true;
        }
        case Json::Type::String:
            return write_string(v.text(), out, lenient, error);
        case Json::Type::Array: {
            out += '[';
            bool first = true;
            for (const Json& item : v.items()) {
                if (!first) out += ", ";
                first = false;
                if (!write_value(item, out, lenient, error, limit)) return false;
                if (out.size() > limit) return too_long(error);
            }
            out += ']';
            return true;
        }
        case Json::Type::Object: {
            out += '{';
            bool first = true;
            for (const auto& [key, value] : v.members()) {
                if (!first) out += ", ";
                first = false;
                // Keys follow the same escaping and strictness as string values.
                if (!write_string(key, out, lenient, error)) return false;
                out += ": ";
                if (!write_value(value, out, lenient, error, limit)) return false;
                if (out.size() > limit) return too_long(error);
            }
            out += '}';
            return true;
        }
    }
    return false;
}

}  // namespace

bool write_json(const Json& value, std::string& out, const WriteOptions& options,
                std::string* error) {
    if (!write_value(value, out, options.lenient_surrogates, error, options.max_bytes))
        return false;
    return out.size() <= options.max_bytes || too_long(error);
}

bool write_json(const Json& value, std::string& out, std::string* error) {
    out.clear();
    return write_json(value, out, WriteOptions{}, error);
}

bool write_json(const Json& value, std::string& out, std::size_t max_bytes, std::string* error) {
    out.clear();
    WriteOptions options;
    options.max_bytes = max_bytes;
    return write_json(value, out, options, error);
}

}  // namespace brivatag

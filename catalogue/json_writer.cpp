// The cache form: one line, ", " and ": ", UTF-8 as itself, numbers that read back the same.

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "catalogue/json_detail.h"
#include "catalogue/json_io.h"

namespace brivatag {

namespace detail {

// Serialises a Json tree by appending text to one string. escrever_json empties that string and
// calls detail::escrever, which picks a writer by value type and calls itself for array items and
// object values. Strings and keys go through texto, integers through inteiro, and finite doubles
// through formatar_double. A false result from a nested value ends the whole walk, and the text
// already appended stays in the output.
void formatar_double(double d, std::string& saida) {
    char buf[64];
    // Scientific form gives the shortest round-trip digits with their exponent, which are then
    // laid out again.
    auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string_view t(buf, static_cast<std::size_t>(r.ptr - buf));
    if (!t.empty() && t.front() == '-') {
        saida += '-';
        t.remove_prefix(1);
    }
    std::size_t e = t.find('e');
    std::string digitos;
    for (char c : t.substr(0, e)) {
        if (c != '.') digitos += c;
    }
    // The text after 'e' keeps its sign, so 12.5 arrives as 1.25e+01 and gives digitos "125" and
    // expoente 1.
    const int expoente = std::atoi(std::string(t.substr(e + 1)).c_str());
    const int n = static_cast<int>(digitos.size());
    // Exponents from -4 to 15 are laid out without an exponent: 0.0001 stays 0.0001, while 0.00001
    // becomes 1e-05 and 1e16 becomes 1e+16.
    if (expoente >= -4 && expoente < 16) {
        if (expoente < 0) {
            saida += "0.";
            // For 0.00015, expoente is -4, so three zeros go between "0." and the digits "15".
            saida.append(static_cast<std::size_t>(-expoente - 1), '0');
            saida += digitos;
        } else if (n <= expoente + 1) {
            saida += digitos;
            // Zeros fill up to the units place: 1500 has digits "15" and expoente 3, so two are
            // added, and ".0" keeps the text distinct from an integer's.
            saida.append(static_cast<std::size_t>(expoente + 1 - n), '0');
            saida += ".0";
        } else {
            // The integer part takes expoente + 1 digits: "125" with expoente 1 splits into 12 and
            // 5.
            saida.append(digitos, 0, static_cast<std::size_t>(expoente + 1));
            saida += '.';
            saida.append(digitos, static_cast<std::size_t>(expoente + 1));
        }
        return;
    }
    saida += digitos[0];
    if (n > 1) {
        saida += '.';
        saida.append(digitos, 1);
    }
    saida += expoente < 0 ? "e-" : "e+";
    int a = std::abs(expoente);
    // The exponent has at least two digits.
    if (a < 10) saida += '0';
    saida += std::to_string(a);
}

}  // namespace detail

namespace {

const char HEX[] = "0123456789abcdef";

void escape_u(unsigned v, std::string& saida) {
    saida += "\\u";
    saida += HEX[(v >> 12) & 0xF];
    saida += HEX[(v >> 8) & 0xF];
    saida += HEX[(v >> 4) & 0xF];
    saida += HEX[v & 0xF];
}

// Bytes needing no escape are copied in runs: trecho marks the first byte not yet copied, and
// despejar must run before an escape is appended or the order would break.
bool texto(std::string_view s, std::string& saida, bool tolerante, std::string* erro) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* fim = p + s.size();
    saida += '"';
    const auto* trecho = p;
    auto despejar = [&] { saida.append(reinterpret_cast<const char*>(trecho), p - trecho); };
    while (p != fim) {
        unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            char32_t cp;
            // A valid sequence just extends the current run; a length of 0 means the bytes at p
            // are not valid UTF-8.
            std::size_t n = detail::utf8_sequencia(p, fim, cp);
            if (n != 0) {
                p += n;
                continue;
            }
            // A lone surrogate from a \u escape sits here in its 3-byte form.
            bool surrogato =
                c == 0xED && fim - p >= 3 && p[1] >= 0xA0 && p[1] <= 0xBF && (p[2] & 0xC0) == 0x80;
            if (!tolerante) {
                if (erro) *erro = surrogato ? "lone surrogate" : "invalid UTF-8";
                return false;
            }
            despejar();
            if (surrogato) {
                escape_u(0xD000u | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), saida);
                p += 3;
            } else {
                escape_u(0xFFFD, saida);
                // Only one byte is passed over, so a valid character right after a bad byte is
                // still kept.
                ++p;
            }
            trecho = p;
            continue;
        }
        despejar();
        switch (c) {
            case '"':
                saida += "\\\"";
                break;
            case '\\':
                saida += "\\\\";
                break;
            case '\b':
                saida += "\\b";
                break;
            case '\f':
                saida += "\\f";
                break;
            case '\n':
                saida += "\\n";
                break;
            case '\r':
                saida += "\\r";
                break;
            case '\t':
                saida += "\\t";
                break;
            default:
                escape_u(c, saida);
                break;
        }
        trecho = ++p;
    }
    despejar();
    saida += '"';
    return true;
}

// Works on the digits as text, so an integer of any length is written without overflow. An empty
// text or a lone "-" fails before anything is appended.
bool inteiro(const std::string& digitos, std::string& saida, std::string* erro) {
    std::string_view d = digitos;
    std::string_view corpo = !d.empty() && d.front() == '-' ? d.substr(1) : d;
    if (corpo.empty() || corpo.find_first_not_of("0123456789") != std::string_view::npos) {
        if (erro) *erro = "integer without digits";
        return false;
    }
    // Minus zero is written as 0, as every other writer of this form does.
    if (corpo.find_first_not_of('0') == std::string_view::npos) d = corpo;
    saida += d;
    return true;
}

}  // namespace

namespace detail {

bool escrever(const Json& v, std::string& saida, bool tolerante, std::string* erro) {
    switch (v.type()) {
        case Json::Type::Null:
            saida += "null";
            return true;
        case Json::Type::Bool:
            saida += v.as_bool() ? "true" : "false";
            return true;
        case Json::Type::Integer:
            return inteiro(v.text(), saida, erro);
        case Json::Type::Double: {
            double d = v.as_double();
            // These must be caught first, since formatar_double relies on digits and an exponent
            // that they lack.
            if (std::isnan(d)) {
                saida += "NaN";
            } else if (std::isinf(d)) {
                saida += d > 0 ? "Infinity" : "-Infinity";
            } else {
                formatar_double(d, saida);
            }
            return true;
        }
        case Json::Type::String:
            return texto(v.text(), saida, tolerante, erro);
        case Json::Type::Array: {
            saida += '[';
            bool primeiro = true;
            for (const Json& item : v.items()) {
                if (!primeiro) saida += ", ";
                primeiro = false;
                if (!escrever(item, saida, tolerante, erro)) return false;
            }
            saida += ']';
            return true;
        }
        case Json::Type::Object: {
            saida += '{';
            bool primeiro = true;
            for (const auto& [chave, valor] : v.members()) {
                if (!primeiro) saida += ", ";
                primeiro = false;
                // Keys follow the same escaping and UTF-8 rules as string values, so a bad key
                // fails the whole object.
                if (!texto(chave, saida, tolerante, erro)) return false;
                saida += ": ";
                if (!escrever(valor, saida, tolerante, erro)) return false;
            }
            saida += '}';
            return true;
        }
    }
    return false;
}

}  // namespace detail

// Strict mode: invalid UTF-8 or a lone surrogate fails the write. After false, saida may hold a
// truncated document, so callers must check the result before using it.
bool escrever_json(const Json& valor, std::string& saida, std::string* erro) {
    saida.clear();
    try {
        return detail::escrever(valor, saida, false, erro);
    } catch (...) {  // out of memory
        if (erro) *erro = "out of memory";
        return false;
    }
}

}  // namespace brivatag

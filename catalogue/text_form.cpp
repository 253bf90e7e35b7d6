// How a document value becomes text (a code, a price, an add code) or a switch.

#include <cmath>

#include "catalogue/documento.h"
#include "catalogue/json_detail.h"

namespace brivatag {

namespace {

bool branco(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
           c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point at `p`, with its length; invalid bytes count as one non-blank character.
std::size_t decodificar(const unsigned char* p, const unsigned char* fim, char32_t& cp) {
    if (*p < 0x80) {
        cp = *p;
        return 1;
    }
    std::size_t n = detail::utf8_sequencia(p, fim, cp);
    if (n == 0) {
        cp = 0xFFFD;
        return 1;
    }
    return n;
}

}  // namespace

std::string texto_de(const Json& valor) {
    switch (valor.type()) {
        case Json::Type::Null:
            return {};
        case Json::Type::Bool:
            return valor.as_bool() ? "True" : "False";
        case Json::Type::String:
            return valor.text();
        case Json::Type::Integer: {
            const std::string& d = valor.text();
            if (!d.empty() && d.front() == '-' &&
                d.find_first_not_of('0', 1) == std::string::npos) {
                return d.substr(1);
            }
            return d;
        }
        case Json::Type::Double: {
            double d = valor.as_double();
            if (std::isnan(d)) return "nan";
            if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
            std::string s;
            detail::formatar_double(d, s);
            return s;
        }
        case Json::Type::Array:
        case Json::Type::Object: {
            // Containers read as their cache-form JSON text ("[]" and "{}" when empty), with a
            // lone surrogate escaped rather than refused, so the text is never empty.
            std::string s;
            try {
                if (detail::escrever(valor, s, true, nullptr)) return s;
            } catch (...) {
            }
            return valor.is_array() ? "[]" : "{}";
        }
    }
    return {};
}

std::string aparar(std::string_view texto) {
    const auto* inicio = reinterpret_cast<const unsigned char*>(texto.data());
    const auto* fim = inicio + texto.size();
    char32_t cp;
    while (inicio != fim) {
        std::size_t n = decodificar(inicio, fim, cp);
        if (!branco(cp)) break;
        inicio += n;
    }
    while (fim != inicio) {
        // Back to the lead byte of the last character (at most 4 bytes back).
        const unsigned char* p = fim - 1;
        while (p != inicio && (*p & 0xC0) == 0x80 && fim - p < 4) --p;
        std::size_t n = decodificar(p, fim, cp);
        if (p + n != fim) {  // stray continuation bytes: not blank
            break;
        }
        if (!branco(cp)) break;
        fim = p;
    }
    return std::string(reinterpret_cast<const char*>(inicio), fim - inicio);
}

bool verdade(const Json& valor) {
    switch (valor.type()) {
        case Json::Type::Null:
            return false;
        case Json::Type::Bool:
            return valor.as_bool();
        case Json::Type::Integer:
            return valor.text().find_first_not_of("-0") != std::string::npos;
        case Json::Type::Double:
            return valor.as_double() != 0.0;  // NaN is true
        case Json::Type::String:
            return !valor.text().empty();
        case Json::Type::Array:
            return !valor.items().empty();
        case Json::Type::Object:
            return !valor.members().empty();
    }
    return false;
}

}  // namespace brivatag

#pragma once
// Pieces shared by the reader, the writer and the text form; not part of the catalogue's API.

#include <cstddef>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/json.h"

namespace brivatag::detail {

// Lets the reader build values in place instead of moving them into their slot.
struct Acesso {
    // `j` becomes an empty string (or integer digits) whose text the caller then fills.
    static std::string& texto(Json& j, bool inteiro) {
        j.destruir();
        new (&j.s_) std::string();
        j.type_ = inteiro ? Json::Type::Integer : Json::Type::String;
        return j.s_;
    }
};

// Length of the well-formed UTF-8 sequence at `p` (lead byte >= 0x80), with its code point in
// `cp`; 0 when it is overlong, a surrogate, beyond U+10FFFF or cut short.
std::size_t utf8_sequencia(const unsigned char* p, const unsigned char* fim, char32_t& cp);

// `texto` is an optional '-', digits with an optional point and fraction (one side may be empty)
// and an optional exponent, already checked. Correctly rounded; beyond the range of a double it
// gives an infinity or a zero of the right sign.
double ler_double(std::string_view texto);

// Appends a finite double as its shortest round-trip digits, laid out plain for decimal
// exponents -4 to 15 (a whole value gets ".0") and as d.ddde+XX otherwise.
void formatar_double(double d, std::string& saida);

// Told now and then how many leading bytes of the text the reader will not look at again.
using Liberar = std::function<void(std::size_t)>;

// ler_json, letting the caller give back the memory of the text already read.
std::optional<Json> ler_json(std::string_view texto, std::string* erro, const Liberar* liberar);

// The cache form; `tolerante` writes a lone surrogate as a \u escape instead of failing.
bool escrever(const Json& valor, std::string& saida, bool tolerante, std::string* erro);

}  // namespace brivatag::detail

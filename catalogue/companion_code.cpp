#include "catalogue/companion_code.h"

#include "catalogue/text_form.h"
#include "text/characters.h"
#include "text/format_characters.h"
#include "text/utf8.h"

namespace brivatag {

bool is_control_character(char32_t c) {
    return is_control(c) || c == 0x2028 || c == 0x2029;
}

bool is_invisible_character(char32_t c) {
    return is_control_character(c) || is_format_character(c);
}

std::optional<InvisibleCharacter> first_invisible_character(std::string_view text) {
    const auto* begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = begin + text.size();
    for (const auto* p = begin; p < end;) {
        char32_t c = *p;
        std::size_t n = 1;
        if (c >= 0x80) {
            n = decode_utf8_sequence(p, end, c);
            if (n == 0) {  // not UTF-8: no character, let alone an invisible one
                ++p;
                continue;
            }
        }
        if (is_invisible_character(c))
            return InvisibleCharacter{static_cast<std::size_t>(p - begin), c};
        p += n;
    }
    return std::nullopt;
}

// A code holding a line break, a tab or any other control would type more than a code into the
// POS, and one holding a format character would type what the cashier never saw: such a code
// counts as absent.
std::string companion_code(const Produto& prod) {
    const Json* v = prod.get("codadd");
    std::string code = v && !v->is_null() ? trim(text_of(*v)) : std::string();
    if (first_invisible_character(code)) code.clear();
    return code;
}

}  // namespace brivatag

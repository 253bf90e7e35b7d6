#include "catalogue/companion_code.h"

#include "catalogue/keys.h"
#include "catalogue/text_form.h"
#include "text/characters.h"
#include "text/utf8.h"

namespace brivatag {

std::optional<InvisibleCharacter> first_invisible_character(std::string_view text) {
    for (const Utf8Char& ch : Utf8Chars(text))
        if (ch.valid && is_invisible_character(ch.c)) return InvisibleCharacter{ch.offset, ch.c};
    return std::nullopt;
}

// A code holding a line break, a tab or any other control would type more than a code into the
// POS, and one holding a format character would type what the cashier never saw: such a code
// counts as absent.
std::string companion_code(const Produto& prod) {
    const Json* v = prod.get(KEY_CODADD);
    std::string code = v && !v->is_null() ? trim(text_of(*v)) : std::string();
    if (first_invisible_character(code)) code.clear();
    return code;
}

}  // namespace brivatag

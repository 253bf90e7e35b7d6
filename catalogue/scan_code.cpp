// What a scan can give.

#include "catalogue/scan_code.h"

#include "text/characters.h"
#include "text/utf8.h"

namespace brivatag {

bool is_character_key(std::string_view text) {
    if (text.empty()) return false;
    const Utf8Char ch = utf8_char_at(text, 0);
    return ch.valid && ch.length == text.size() && is_letter_or_digit(ch.c);
}

bool is_scannable(std::string_view code) {
    std::size_t n = 0;
    for (const Utf8Char& ch : Utf8Chars(code)) {
        if (!ch.valid || !is_letter_or_digit(ch.c)) return false;
        ++n;
    }
    return n >= MIN_DIGITOS;
}

}  // namespace brivatag

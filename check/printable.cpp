// One rule for every value `--check` prints: what a terminal would not show as it is written
// (control characters, invisible and direction-changing characters, bytes that are not UTF-8)
// is written as an escape, so that a line can be neither reordered nor silently changed.

#include "check/printable.h"

#include <QChar>
#include <cstdio>

#include "text/characters.h"
#include "text/utf8.h"

namespace brivatag {

namespace {

bool invisible(char32_t c) {
    if (is_invisible_character(c) || c == 0xFFFD) return true;
    switch (QChar::category(c)) {
        case QChar::Other_Format:  // U+200B..U+200F, U+202A..U+202E, U+2066..U+2069, U+FEFF, ...
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            break;
    }
    // Letters and marks that show as nothing: the fillers, the grapheme joiner, the variation
    // selectors.
    return c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0 ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
}

void append_escape(char32_t c, std::string& out) {
    char escaped[16];
    if (c > 0xFFFF) {  // as a JSON text would write it: two UTF-16 halves
        const char32_t v = c - 0x10000;
        std::snprintf(escaped, sizeof escaped, "\\u%04X\\u%04X", 0xD800 + (v >> 10),
                      0xDC00 + (v & 0x3FF));
    } else {
        std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(c));
    }
    out += escaped;
}

}  // namespace

std::string printable(std::string_view text, std::size_t max) {
    std::string out;
    std::size_t count = 0;
    for (const Utf8Char& ch : Utf8Chars(text)) {
        if (++count > max) {
            out += "...";
            break;
        }
        if (!ch.valid) {  // a byte that starts no character: a Latin-1 name, a cut sequence
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(text[ch.offset])));
            out += escaped;
        } else if (invisible(ch.c)) {
            append_escape(ch.c, out);
        } else {
            out.append(text.substr(ch.offset, ch.length));
        }
    }
    return out;
}

}  // namespace brivatag

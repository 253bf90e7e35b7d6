/*
 * Looks a code point up by binary search in a generated table sorted by code. Both public
 * functions share that one search, so they agree on which characters are listed.
 */
#include "text/format_characters.h"

#include <algorithm>
#include <iterator>

namespace brivatag {

namespace {

struct FormatCharacter {
    char32_t code;
    const char* name;
};

// In code point order, for the binary search.
constexpr FormatCharacter FORMAT_CHARACTERS[] = {
#include "text/format_characters.inc"
};

const FormatCharacter* find(char32_t c) {
    const auto* end = std::end(FORMAT_CHARACTERS);
    const auto* at =
        std::lower_bound(std::begin(FORMAT_CHARACTERS), end, c,
                         [](const FormatCharacter& f, char32_t v) { return f.code < v; });
    // The search stops at the first entry not below c, which may be a larger code or the end.
    return at != end && at->code == c ? at : nullptr;
}

}  // namespace

bool is_format_character(char32_t c) {
    return find(c) != nullptr;
}

std::string_view format_character_name(char32_t c) {
    const FormatCharacter* f = find(c);
    return f ? f->name : std::string_view();
}

}  // namespace brivatag

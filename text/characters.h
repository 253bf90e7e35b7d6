#pragma once
// What kind of character a code point is: the one home of every character class the program
// uses (the scan detector, the keyboard hooks, the document's text rules, the seconds grammar), so
// that every system and folder answers alike. The format characters (Cf) have a header of their
// own, text/format_characters.h, with their names.

namespace brivatag {

// Unicode general category L or N (letters of every script, digits, other numbers), from the
// generated table.
bool is_letter_or_digit(char32_t c);

// C0, DEL and C1: code points that act (Tab, BackSpace, Escape, Delete) rather than type.
bool is_control(char32_t c);

// U+2028 and U+2029, the line and paragraph separators: they end a line like a line feed.
bool is_line_or_paragraph_separator(char32_t c);

// A control character (is_control) or a line or paragraph separator: a key that ends a line or
// does something else than type a character.
bool is_control_character(char32_t c);

// A control character or a format character (Cf): shows nothing, yet a keyboard could type it.
bool is_invisible_character(char32_t c);

// White space as a text's edges are trimmed of: Tab to Carriage Return, the file, group, record
// and unit separators, space, NEL, no-break space and the other Unicode spaces (category Zs),
// the line and paragraph separators.
bool is_blank(char32_t c);

// The value 0 to 9 of a decimal digit of any script (general category Nd), or -1.
int decimal_digit_value(char32_t c);

}  // namespace brivatag

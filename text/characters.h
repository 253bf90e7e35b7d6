#pragma once
// What kind of character a code point is: the rules the scan detector, the keyboard hooks and the
// seconds grammar share, so that every system and folder answers alike.

namespace brivatag {

// Unicode general category L or N (letters of every script, digits, other numbers), from the
// generated table.
bool is_letter_or_digit(char32_t c);

// C0, DEL and C1: code points that act (Tab, BackSpace, Escape, Delete) rather than type.
bool is_control(char32_t c);

// The value 0 to 9 of a decimal digit of any script (general category Nd), or -1.
int decimal_digit_value(char32_t c);

}  // namespace brivatag

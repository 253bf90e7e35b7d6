#pragma once
// The check digit of the codes on retail packs (GTIN-8, GTIN-12, GTIN-13, GTIN-14): a scanner
// reads a barcode only when its last digit matches the others, so a code written with a wrong
// one, or with a leading zero lost, is never scanned.

#include <optional>
#include <string>
#include <string_view>

namespace brivatag {

// Whether `code` has the shape of a GTIN: 8, 12, 13 or 14 ASCII digits.
bool looks_like_gtin(std::string_view code);

// The check digit that the digits of `code` before its last one call for; nothing when `code`
// does not look like a GTIN.
std::optional<int> gtin_check_digit(std::string_view code);

// Whether `code` looks like a GTIN and its last digit is the right one.
bool is_valid_gtin(std::string_view code);

// The digits of a code written as a number, with the leading zeros that make the shortest valid
// GTIN longer than they are (an 11-digit 28400090858 gives 028400090858); nothing when no such
// padding gives one.
std::optional<std::string> gtin_with_lost_zeros(std::string_view digits);

}  // namespace brivatag

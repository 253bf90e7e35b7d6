// The GTIN check digit: weights 3 and 1 from the right, the digit that completes a multiple of 10.

#include "catalogue/gtin.h"

#include <algorithm>

namespace brivatag {

namespace {

bool all_digits(std::string_view s) {
    return !s.empty() &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::size_t GTIN_LENGTHS[] = {8, 12, 13, 14};

}  // namespace

bool looks_like_gtin(std::string_view code) {
    return all_digits(code) && std::find(std::begin(GTIN_LENGTHS), std::end(GTIN_LENGTHS),
                                         code.size()) != std::end(GTIN_LENGTHS);
}

std::optional<int> gtin_check_digit(std::string_view code) {
    if (!looks_like_gtin(code)) return std::nullopt;
    int sum = 0;
    // The digit just before the check digit weighs 3, the one before it 1, and so on.
    for (std::size_t i = 0; i + 1 < code.size(); ++i) {
        const std::size_t from_right = code.size() - 2 - i;
        sum += (code[i] - '0') * (from_right % 2 == 0 ? 3 : 1);
    }
    return (10 - sum % 10) % 10;
}

bool is_valid_gtin(std::string_view code) {
    const std::optional<int> digit = gtin_check_digit(code);
    return digit && code.back() - '0' == *digit;
}

std::optional<std::string> gtin_with_lost_zeros(std::string_view digits) {
    if (!all_digits(digits)) return std::nullopt;
    for (const std::size_t length : GTIN_LENGTHS) {
        if (length <= digits.size()) continue;
        const std::string padded = std::string(length - digits.size(), '0') + std::string(digits);
        if (is_valid_gtin(padded)) return padded;
    }
    return std::nullopt;
}

}  // namespace brivatag

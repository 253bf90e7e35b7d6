#pragma once
// The display time: how a `segundos_popup` value of any form becomes whole milliseconds.

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"

namespace brivatag {

// The bounds the display time is held to.
inline constexpr double MIN_SECONDS = 1.0;
inline constexpr double MAX_SECONDS = 120.0;

// Seconds read from a text: blanks around it, an optional sign, then a decimal number (digits of
// any script, single underscores between digits, optional exponent) or inf, infinity or nan.
// Nothing when the text is none of these.
std::optional<double> seconds_of_text(std::string_view raw);

// Seconds from a value: 6 when absent; a number, a text as above, or a boolean (true 1, false
// 0); nothing for any other value.
std::optional<double> seconds_of(const Json* v);

// The display time in whole milliseconds, 1000 to 120000; 6000 when absent or unreadable.
int auto_close_of(const Json* v);

}  // namespace brivatag

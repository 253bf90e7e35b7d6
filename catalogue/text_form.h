#pragma once
// How a document value becomes text (a code, a price, an add code) or a switch.

#include <string>
#include <string_view>

#include "json/json.h"

namespace brivatag {

// Text form of a value (a code, a price, an add code), trimming and truthiness.
std::string text_of(const Json& value);
std::string trim(std::string_view text);
bool truthy(const Json& value);

}  // namespace brivatag

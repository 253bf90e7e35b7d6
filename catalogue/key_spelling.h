#pragma once
// The known key that a key a person wrote most likely means: "Nome" for nome, "fotos" for foto.

#include <string>
#include <string_view>
#include <vector>

namespace brivatag {

// The document's own keys and an entry's keys (catalogue/keys.h), as lists.
const std::vector<std::string_view>& document_keys();
const std::vector<std::string_view>& entry_keys();

// The key of `known` that `written` most likely stands for: the same but for letter case, within
// two edits (a letter added, dropped, changed or two swapped), or the start of one; empty when none
// is that close.
std::string likely_key(std::string_view written, const std::vector<std::string_view>& known);

}  // namespace brivatag

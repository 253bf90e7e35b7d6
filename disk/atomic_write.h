#pragma once
// Replacing a file in one step, so that a reader never sees half of it.

#include <string>

namespace brivatag {

// Writes `texto` to `<caminho>.tmp`, flushes it to disk and renames it over `caminho`.
bool _gravar_atomico(const std::string& caminho, const std::string& texto,
                     std::string* error = nullptr);

}  // namespace brivatag

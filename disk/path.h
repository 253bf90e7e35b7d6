#pragma once
// Paths held as UTF-8 text.

#include <filesystem>
#include <string>

namespace brivatag {

// A path from its UTF-8 text, on every system (a plain std::string is the ANSI code page on
// Windows).
std::filesystem::path path_from_utf8(const std::string& utf8);

// `folder` and `name` joined by the system's separator, as plain text so that UTF-8 stays intact;
// no separator is added after one already there, nor to an empty folder.
std::string join_path(const std::string& folder, const std::string& name);

}  // namespace brivatag

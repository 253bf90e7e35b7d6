#pragma once
// Test helpers: whole files as bytes, and a command's output without its line end.

#include <filesystem>
#include <string>

namespace brivatag {

// The file's bytes; "" when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// Writes the bytes, creating the folders on the way.
void write_file(const std::filesystem::path& p, const std::string& s);
// Drops line ends and blanks at the end.
std::string chomp(std::string s);

}  // namespace brivatag

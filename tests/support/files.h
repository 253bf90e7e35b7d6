#pragma once
// Test helpers: whole files as bytes, a fresh data folder, and a command's output without its line
// end.

#include <filesystem>
#include <string>

namespace brivatag {

// The file's bytes; "" when it cannot be read.
std::string read_file(const std::filesystem::path& p);
// Writes the bytes, creating the folders on the way.
void write_file(const std::filesystem::path& p, const std::string& s);
// Drops line ends and blanks at the end.
std::string chomp(std::string s);
// A fresh folder for one end-to-end test of the program, unique to this process and `n`, holding
// a data/ folder whose config_url.txt names a refused address: the cloud step fails at once and
// lista.json is used.
std::filesystem::path fresh_program_folder(const std::string& prefix, int n);

}  // namespace brivatag

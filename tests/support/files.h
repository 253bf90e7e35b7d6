#pragma once
// Test helpers: a temporary folder, whole files as bytes, a fresh data folder, and a command's
// output without its line end.

#include <filesystem>
#include <optional>
#include <string>

namespace brivatag {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// The file's bytes; nothing when it is not a regular file or cannot be read (a test that does not
// care which says `.value_or("")`).
std::optional<std::string> read_file(const std::filesystem::path& p);
// Writes the bytes, creating the folders on the way.
void write_file(const std::filesystem::path& p, const std::string& s);
// Drops line ends and blanks at the end.
std::string chomp(std::string s);
// A fresh folder for one end-to-end test of the program, unique to this process and `n`, holding
// a data/ folder whose config_url.txt names a refused address: the cloud step fails at once and
// lista.json is used.
std::filesystem::path fresh_program_folder(const std::string& prefix, int n);

}  // namespace brivatag

#pragma once
// Test helpers: a temporary folder, whole files as bytes, a fresh data folder, and a command's
// output without its line end.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// What may stand at a file's name instead of a file: a FIFO (read-only, as a user who cannot
// write it meets it; no writer ever comes), a folder, a link to itself, a device (a node of its
// own where the test may make one, else a link to /dev/null). Each `make` builds one at `p`.
struct NotAFile {
    const char* what;
    std::function<bool(const std::filesystem::path& p)> make;
};
const std::vector<NotAFile>& not_a_file_kinds();

}  // namespace brivatag

/*
 * Builds and inspects disk fixtures for tests, from scratch folders and whole-file reads and
 * writes to a table of builders for things that are not regular files. Reading checks the type
 * before opening, so a FIFO from that table gives nullopt instead of blocking. TempDir removes its
 * tree when destroyed, while a program folder is cleared only when the same one is asked for
 * again.
 */
#include "tests/support/files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace brivatag {

TempDir::TempDir() {
    std::string name_template =
        (std::filesystem::temp_directory_path() / "brivatag-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place. On failure path_ stays empty, and the
    // destructor then removes nothing.
    if (mkdtemp(name_template.data())) path_ = name_template;
}

TempDir::~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

std::optional<std::string> read_file(const std::filesystem::path& p) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return std::nullopt;
    std::ifstream f(p, std::ios::binary);
    if (!f) return std::nullopt;
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void write_file(const std::filesystem::path& p, const std::string& s) {
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << s;
}

std::string chomp(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

std::filesystem::path fresh_program_folder(const std::string& prefix, int n) {
    const auto dir = std::filesystem::temp_directory_path() /
                     (prefix + std::to_string(::getpid()) + "-" + std::to_string(n));
    // Pids are reused, so an earlier run may have left a folder of this name.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "data");
    write_file(dir / "data" / "config_url.txt", "http://127.0.0.1:9\n");
    return dir;
}

const std::vector<NotAFile>& not_a_file_kinds() {
    namespace fs = std::filesystem;
    static const std::vector<NotAFile> kinds = {
        {"a FIFO", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0444) == 0; }},
        {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
        {"a loop of links",
         [](const fs::path& p) {
             std::error_code ec;
             // The target is the link's own name, relative to its folder, so following it never
             // reaches a file.
             fs::create_symlink(p.filename(), p, ec);
             return !ec;
         }},
        {"a device",
         [](const fs::path& p) {
             // Making a device node usually needs root; other users get the link.
             if (::mknod(p.c_str(), S_IFCHR | 0444, makedev(1, 3)) == 0) return true;
             std::error_code ec;
             fs::create_symlink("/dev/null", p, ec);
             return !ec;
         }},
    };
    return kinds;
}

}  // namespace brivatag

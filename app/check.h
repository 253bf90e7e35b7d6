#pragma once
// `brivatag --check`: what a checkout will do with its data folder, and why, in plain English.
// It reads the same files and asks the same service as the program, through the program's own
// functions, and writes no file (not even the cache). It needs a QCoreApplication for the fetch
// and no display.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup_settings.h"
#include "json/json.h"

namespace brivatag {

// Exit codes: products and nothing to warn about; products and warnings; no product at all.
inline constexpr int CHECK_CLEAN = 0;
inline constexpr int CHECK_WARNINGS = 1;
inline constexpr int CHECK_NO_PRODUCTS = 2;

// What the caller found out about the run, for the report.
struct CheckFacts {
    bool ba_home_set = false;      // the data folder came from BA_HOME
    bool another_running = false;  // another process holds the data folder's lock
};

// Prints the report to `out` and returns one of the exit codes above.
int run_check(const StartupSettings& values, CheckFacts facts, std::ostream& out);

// The problems a person would want to fix in one configuration document, one line each,
// starting with `label` (the file it came from). Photos are looked for in fotos/ of `base_dir`.
std::vector<std::string> document_warnings(const std::string& label, const Json& document,
                                           const std::string& base_dir);

// A size for a person: "2.4 MB", "310 KB", "900 bytes".
std::string size_text(std::uint64_t bytes);

// `text` as one printable line, cut after `max` characters: control characters, invisible and
// direction-changing characters as \uXXXX (a pair of them beyond U+FFFF, as JSON writes it),
// each byte that is not UTF-8 as \xXX. Its own output comes back unchanged.
std::string printable(std::string_view text, std::size_t max = 80);

}  // namespace brivatag

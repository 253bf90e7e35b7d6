#pragma once
// `brivatag --check`: what a checkout will do with its data folder, and why, in plain English.
// It reads the same files and asks the same service as the program, through the program's own
// functions, and writes no file (not even the cache). It needs a QCoreApplication for the fetch
// and no display.

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "check/findings_text.h"

#include "app/startup_settings.h"

namespace brivatag {

// Exit codes: products and nothing to warn about; products and warnings; no product at all.
inline constexpr int CHECK_CLEAN = 0;
inline constexpr int CHECK_WARNINGS = 1;
inline constexpr int CHECK_NO_PRODUCTS = 2;

// How a person on Wayland gets the X11 session the program needs; the program's one line at a
// start without X11 and --check's warning both end with it.
inline constexpr const char* X11_SESSION_HOWTO =
    "log off, pick the user at the login screen, then the gear button and \"GNOME on Xorg\" (or "
    "another X11 session) before the password";

// What the caller found out about the run, for the report.
struct CheckFacts {
    bool ba_home_set = false;      // the data folder came from BA_HOME
    bool another_running = false;  // another process holds the data folder's lock
};

// Prints the report to `out` and returns one of the exit codes above.
int run_check(const StartupSettings& values, CheckFacts facts, std::ostream& out);

// `--check FILE`: the document FILE as a draft, with its photos from fotos/ beside it; no
// service, no data folder. The same report of the document and the same exit codes.
int run_check_draft(const std::string& file, std::ostream& out);

// The warnings and the notes, one line each, and the result line for a catalogue of `products`;
// the exit code. Notes change neither.
int verdict(const ReportLines& lines, std::size_t products, std::ostream& out);

// The folder a document file lies in (UTF-8, either separator): its photos are in fotos/ there.
std::string folder_of(const std::string& file);

}  // namespace brivatag

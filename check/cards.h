#pragma once
// `brivatag --cards DIR [FILE]`: every card of a catalogue, as the panel draws it on the screens
// checkouts have, written into DIR as pictures with a contact sheet (index.html), for the
// catalogue's author to see before publishing. Needs a QApplication and no display.

#include <iosfwd>
#include <string>

#include "app/startup_settings.h"

namespace brivatag {

// The catalogue the program would use (the service's document, the cache, lista.json), or with
// `file` that document as a draft, its photos from fotos/ beside it. Writes nothing outside
// `dir`, which it makes when missing. Prints the findings and a result line to `out`, and
// returns the exit codes of `--check`.
int run_cards(const StartupSettings& values, const std::string& dir, const std::string* file,
              std::ostream& out);

}  // namespace brivatag

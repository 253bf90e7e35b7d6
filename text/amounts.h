#pragma once
// Amounts as a person reads them, in the words every report of the program uses.

#include <cstdint>
#include <string>

namespace brivatag {

// A size: "2.4 MB", "310 KB", "900 bytes" (decimal units).
std::string size_text(std::uint64_t bytes);

// A binary size as the caps are written: "64 MiB" for a whole number of MiB, else as size_text.
std::string cap_text(std::uint64_t bytes);

// A time given in milliseconds: "6 s", "7.5 s", "0.25 s".
std::string seconds_text(int ms);

// A number of seconds: "1", "120", "7.5".
std::string number_text(double value);

}  // namespace brivatag

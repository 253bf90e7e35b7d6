#pragma once
// A file that already holds what would be written: its time is renewed, its bytes are left.

#include <string>

namespace brivatag {

// When the regular file at `caminho` (UTF-8) holds exactly `texto`, gives it the current time as
// its modification time and returns true: the file then says when it was last confirmed without
// a byte being written (a 40 MB cache rewritten at every sync is gigabytes a day on the
// checkout's disk). False when it differs, is missing or cannot be read or touched: the caller
// writes it then.
bool renew_if_unchanged(const std::string& caminho, const std::string& texto);

}  // namespace brivatag

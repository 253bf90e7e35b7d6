#pragma once
// A whole regular file read into a file buffer, never more than a cap.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "disk/file_buffer.h"

namespace brivatag {

// Reads the regular file at `p` into `into`, never more than `cap` bytes, and gives the count.
// Nothing, with a short reason in `error`, when the file is missing ("missing"), not a regular
// file ("not a file": a folder, a FIFO, a device, a loop of links; none of them is waited on),
// cannot be opened, fails to read or holds more than `cap` bytes ("file too large", also when it
// grows past `cap` while being read). Running out of memory leaves as std::bad_alloc.
std::optional<std::size_t> read_capped(const std::filesystem::path& p, FileBuffer& into,
                                       std::size_t cap, std::string* error);

}  // namespace brivatag

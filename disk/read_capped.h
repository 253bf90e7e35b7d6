#pragma once
// A whole regular file read into a file buffer, never more than a cap.

#include <cstddef>
#include <filesystem>
#include <optional>

#include "disk/file_buffer.h"

namespace brivatag {

// Why a capped read gave nothing.
enum class ReadFailure {
    None,
    Missing,     // nothing stands at the name
    NotAFile,    // a folder, a FIFO, a device, a loop of links: none of them is waited on
    CannotOpen,  // it is there but cannot be opened (its permissions, a lock)
    CannotRead,  // an I/O error while reading
    TooLarge,    // more than the cap, also when it grows past the cap while being read
};

// A short text for a failure: "missing", "not a file", "cannot open", "cannot read",
// "file too large"; empty for None.
const char* failure_text(ReadFailure failure);

// Reads the regular file at `p` into `into`, never more than `cap` bytes, and gives the count.
// Nothing, with the reason in `failure` when it is given, when the file cannot be had whole.
// Running out of memory leaves as std::bad_alloc.
std::optional<std::size_t> read_capped(const std::filesystem::path& p, FileBuffer& into,
                                       std::size_t cap, ReadFailure* failure = nullptr);

}  // namespace brivatag

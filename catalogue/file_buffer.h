#pragma once
// A file's bytes, not zeroed first, in a block that can grow and give back what was read.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace brivatag {

class FileBuffer {
  public:
    explicit FileBuffer(std::size_t n);  // at least 4 KiB
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;
    ~FileBuffer();

    char* data() { return data_; }
    std::size_t size() const { return size_; }

    // The first `n` bytes will not be read again: where the system allows, their memory goes
    // back to it, so that the text and the values built from it are not both held in full.
    void release_prefix(std::size_t n);

    // Room for `n` bytes, keeping the content.
    void grow(std::size_t n);

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::size_t released_ = 0;
};

// Reads the regular file at `p` into `into`, never more than `cap` bytes, and gives the count.
// Nothing, with a short reason in `error`, when the file is missing ("missing"), not a regular
// file ("not a file": a folder, a FIFO, a device, a loop of links; none of them is waited on),
// cannot be opened, fails to read or holds more than `cap` bytes ("file too large", also when it
// grows past `cap` while being read). Running out of memory leaves as std::bad_alloc.
std::optional<std::size_t> read_capped(const std::filesystem::path& p, FileBuffer& into,
                                       std::size_t cap, std::string* error);

}  // namespace brivatag

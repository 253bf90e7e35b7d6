#pragma once
// A file's bytes, not zeroed first, in a block that can grow and give back what was read.

#include <cstddef>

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

}  // namespace brivatag

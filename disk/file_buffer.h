#pragma once
// A file's bytes, not zeroed first, in a block that can grow.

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

    // Room for `n` bytes, keeping the content.
    void grow(std::size_t n);

  private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
};

}  // namespace brivatag

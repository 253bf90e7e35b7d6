// The file buffer on systems without our own mappings: a plain heap block.

#include "disk/file_buffer.h"

#include <algorithm>
#include <cstring>

namespace brivatag {

FileBuffer::FileBuffer(std::size_t n) {
    grow(std::max<std::size_t>(n, 4096));
}

FileBuffer::~FileBuffer() {
    delete[] data_;
}

void FileBuffer::grow(std::size_t n) {
    char* fresh = new char[n];
    if (data_) std::memcpy(fresh, data_, std::min(size_, n));
    delete[] data_;
    data_ = fresh;
    size_ = n;
}

}  // namespace brivatag

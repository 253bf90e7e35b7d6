// The file buffer on Linux. A large file gets a mapping of its own with transparent huge pages
// asked for: loading a big document otherwise spends more time in page faults than in parsing.

#include "disk/file_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace brivatag {

namespace {

constexpr std::size_t MAPPED_FROM = 4u << 20;

void free_block(char* p, std::size_t n, bool mapped) {
    if (mapped) {
        munmap(p, n);
        return;
    }
    delete[] p;
}

}  // namespace

FileBuffer::FileBuffer(std::size_t n) {
    grow(std::max<std::size_t>(n, 4096));
}

FileBuffer::~FileBuffer() {
    free_block(data_, size_, mapped_);
}

void FileBuffer::grow(std::size_t n) {
    bool mapped = false;
    char* fresh = nullptr;
    if (n >= MAPPED_FROM) {
        void* m = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m != MAP_FAILED) {
            madvise(m, n, MADV_HUGEPAGE);
            fresh = static_cast<char*>(m);
            mapped = true;
        }
    }
    if (!fresh) fresh = new char[n];
    if (data_) std::memcpy(fresh, data_, std::min(size_, n));
    free_block(data_, size_, mapped_);
    data_ = fresh;
    size_ = n;
    mapped_ = mapped;
}

}  // namespace brivatag

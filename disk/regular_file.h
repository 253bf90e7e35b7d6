#pragma once
// Opening a file of the data folder for reading. Anything may stand at a file's name: a FIFO or a
// device would hold an ordinary open (and the start-up with it) for good, so the open never waits
// and only a regular file is kept. What is read is what was checked: one open, then the same
// handle is asked what it is and read from.

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace brivatag {

// What tells one version of a file from another without reading it: the file itself (its device
// and number; on Windows its volume and index), its size and its last write, in the system's own
// units. A file replaced, or written in place, has another stamp.
struct FileStamp {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::uint64_t size = 0;
    std::int64_t written = 0;
    bool operator==(const FileStamp&) const = default;
};

class RegularFile {
  public:
    // What the file is opened for. Reading: what is there, following links (a loop of links is
    // no file). A lock file, never through a link: `LockMaking` makes it when it is missing and
    // opens it for reading and writing where the folder lets it, else for reading (a lock needs
    // no more); `LockProbing` only opens one that is there, for reading.
    enum class Purpose { Reading, LockMaking, LockProbing };
    // InUse: another process holds the file so that it may not be opened (on Windows, a handle
    // that shares nothing).
    enum class Failure { None, Missing, NotAFile, InUse, Unreadable };

    explicit RegularFile(const std::filesystem::path& p, Purpose purpose = Purpose::Reading);
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    bool ok() const { return failure_ == Failure::None; }
    Failure failure() const { return failure_; }
    // The size when it was opened.
    std::uint64_t size() const { return size_; }
    // The file's stamp when it was opened.
    const FileStamp& stamp() const { return stamp_; }
    // Up to `n` bytes: the count read, 0 at the end, -1 on an error.
    long long read(char* into, std::size_t n);
    // Hands the file over as a C runtime descriptor (for QFile::open(int)), which the taker
    // closes; -1 when nothing is open. The object keeps nothing afterwards.
    int release_descriptor();
    // Hands the file over as the system's own handle (a descriptor, or a Windows HANDLE), which
    // the taker keeps for as long as it likes (a lock lives as long as it) or closes; -1 when
    // nothing is open. The object keeps nothing afterwards.
    std::intptr_t release_handle();
    // Closes what `release_descriptor` gave, when no one took it after all.
    static void close_descriptor(int fd);

  private:
    Failure failure_ = Failure::Unreadable;
    std::uint64_t size_ = 0;
    FileStamp stamp_;
    std::intptr_t handle_ = -1;  // a descriptor, or a Windows HANDLE
};

}  // namespace brivatag

#pragma once
// Replacing a file in one step, so that a reader never sees half of it.

#include <cstdint>
#include <string>

namespace brivatag {

// Writes `texto` to `<caminho>.tmp`, flushes it to disk and renames it over `caminho`.
bool _gravar_atomico(const std::string& caminho, const std::string& texto,
                     std::string* error = nullptr);

// What would make `_gravar_atomico` of a path fail now.
enum class WriteObstacle {
    None,
    FolderMissing,   // the folder is missing, or is not a folder
    FolderReadOnly,  // the folder is on a read-only disk or share
    FolderDenied,    // this user may not make files in the folder (its permissions)
    DiskFull,        // the disk has less room than the text needs
    IsFolder,        // a folder stands at the name
    InUse,           // another process holds the file open and does not let it be replaced
    ReadOnly,        // the file has the read-only attribute
    Denied,          // this user may not replace or remove the file (its permissions)
};

struct WriteProbe {
    WriteObstacle obstacle = WriteObstacle::None;
    bool at_temporary = false;    // the obstacle is at `<caminho>.tmp`, not at `caminho`
    std::uint64_t available = 0;  // the disk's free bytes, for DiskFull
};

// Whether `_gravar_atomico(caminho, <bytes bytes>)` could succeed now, asked the way the write
// itself goes: a file is made (and removed) beside the temporary name, what stands at the
// temporary name and at `caminho` is opened as the removal and the replace need it. Nothing of
// what is there is changed.
WriteProbe probe_atomic_write(const std::string& caminho, std::uint64_t bytes);

}  // namespace brivatag

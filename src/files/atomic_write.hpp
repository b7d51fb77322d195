// Replacing a file without losing the old one on a failure half-way.
#pragma once
#include <filesystem>
#include <span>
#include <string_view>

namespace lks {

// Writes `bytes` to a new temporary file in the folder of `target`, flushes
// it to disk and renames it over `target`. On any failure the temporary is
// removed, `target` is left as it was and lks::Error names the file.
// A symbolic link is followed: the file it points to is replaced. A target
// that exists and is not a regular file (a folder, a device, a FIFO, a
// socket) is refused before anything is written.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// Throws lks::Error unless `target` can be replaced: an empty name, a target
// that exists and is not a regular file (or a symbolic link to one), or a
// folder that does not exist.
void checkWritableTarget(const std::filesystem::path& target);

struct FileToWrite {
    std::filesystem::path target;
    std::string_view bytes;
};

// Writes several files as one: every target is checked, every file written
// to its temporary, then the temporaries are renamed in order. On any
// failure the temporaries and the files already renamed by this call are
// removed, and lks::Error names the file and the cause.
void writeFilesAtomic(std::span<const FileToWrite> files);

}  // namespace lks

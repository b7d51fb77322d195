// Replacing files without losing the old ones on a failure half-way, and
// telling when two names are one file.
#pragma once
#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "common/input_file.hpp"

namespace lks {

// Writes `bytes` to a new temporary file in the folder of `target`, flushes
// it to disk and renames it over `target`. On any failure the temporary is
// removed, `target` is left as it was and lks::Error names the file.
// A symbolic link is followed: the file it points to is replaced (made, when
// it is not there yet). A target that exists and is not a regular file (a
// folder, a device, a FIFO, a socket) is refused before anything is written.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// Throws lks::Error unless `target` can be replaced: an empty name, a target
// that exists and is not a regular file (or a symbolic link to one), a folder
// that does not exist (or a file where the folder should be), or a folder in
// which no file can be created (tried with a short-lived empty file).
void checkWritableTarget(const std::filesystem::path& target);

struct FileToWrite {
    std::filesystem::path target;
    std::string_view bytes;
};

// Writes several files as one: every target is checked (two names of one
// file are refused), every file written to its temporary, then the
// temporaries are renamed over the targets, the old files being kept aside
// until all are in place. On any failure the temporaries are removed and
// every target is as it was before the call; lks::Error names the file and
// the cause. Interrupt and termination signals of the calling thread wait
// until the files are all in place or all as they were.
void writeFilesAtomic(std::span<const FileToWrite> files);

// Whether two names denote the same file: the same device and inode when both
// exist (through links, hard or symbolic), the same absolute path with links
// resolved otherwise (a link to a file not there yet names that file).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A file a command reads or writes, with the option that names it.
struct RunFile {
    std::filesystem::path path;
    std::string option;  // e.g. "FILE.dat", "-o", "--kmz"
    bool output = false;
};

// Refuses, before any work, an output that is also an input or another
// output of the same run; then checks every output with checkWritableTarget.
// Throws lks::Error with a one-line message naming both options.
void checkRunFiles(std::span<const RunFile> files);

}  // namespace lks

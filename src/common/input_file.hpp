// Reading an input file that a user names: only a plain file is read.
#pragma once
#include <cstddef>
#include <filesystem>
#include <string>

namespace lks {

// The contents of an input file, at most `maxBytes` of it (the caller tells
// a longer file by the size). Only a regular file (or a symbolic link to one)
// is read: a folder, a FIFO, a device or a socket is refused without being
// opened for reading, so that a FIFO never blocks. Throws lks::Error
// "Не удалось открыть файл ..." naming the file and the cause.
std::string readInputFile(const std::filesystem::path& path, std::size_t maxBytes);

}  // namespace lks

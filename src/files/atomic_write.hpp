// Replacing a file without losing the old one on a failure half-way.
#pragma once
#include <filesystem>
#include <string_view>

namespace lks {

// Writes `bytes` to a new temporary file in the folder of `target`, flushes
// it to disk and renames it over `target`. On any failure the temporary is
// removed, `target` is left as it was and lks::Error names the file.
// A symbolic link is followed: the file it points to is replaced.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

}  // namespace lks

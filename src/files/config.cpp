/*
 * Passes lks.cfg to the initial-data reader and writer, and handles the one-line geoData.cfg
 * itself, replacing it atomically.
 */
#include "files/config.hpp"

#include <fstream>
#include <iterator>

#include "files/atomic_write.hpp"
#include "files/initial_data_file.hpp"

namespace lks {

void readConfigFile(const std::filesystem::path& path, InitialData& d) { readInitialDataFile(path, d); }

void writeConfigFile(const std::filesystem::path& path, const InitialData& d) {
    writeInitialDataFile(path, d);
}

std::string readGeoDataConfig(const std::filesystem::path& path) {
    std::error_code ec;
    std::ifstream in;
    // A directory is kept from being opened, since some platforms let a stream open one and then
    // read nothing; it ends in the same FileOpenError.
    if (!std::filesystem::is_directory(path, ec)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw FileOpenError("Не удалось открыть файл \"" + path.string() + "\"");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // With no terminator found the count is npos, so the whole text is returned.
    return text.substr(0, text.find_first_of(std::string("\r\n\x1a", 3)));
}

std::string geoDataFolder(std::string path) {
    // An empty path counts as already ended, so no separator turns it into the root folder.
    const char last = path.empty() ? '/' : path.back();
    if (last != '/' && last != static_cast<char>(std::filesystem::path::preferred_separator))
        path += static_cast<char>(std::filesystem::path::preferred_separator);
    return path;
}

void writeGeoDataConfig(const std::filesystem::path& path, const std::string& geoDataPath) {
    writeFileAtomic(path, geoDataPath + "\r\n");
}

}  // namespace lks

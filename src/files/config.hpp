// The two configuration files of the working folder: lks.cfg (the last
// initial data, the layout of the initial-data file) and geoData.cfg (the
// GeoData folder, one line).
#pragma once
#include <filesystem>
#include <string>

#include "link/initial_data.hpp"

namespace lks {

inline constexpr const char* kConfigFileName = "lks.cfg";
inline constexpr const char* kGeoDataConfigFileName = "geoData.cfg";
// The user's radio catalogue, one line with its path, written and read as geoData.cfg is.
inline constexpr const char* kRadioConfigFileName = "radios.cfg";
inline constexpr const char* kMsgGeoDataConfigDamaged = "Файл geoData.cfg поврежден";
inline constexpr const char* kMsgChooseGeoData = "Выберите местоположение папки GeoData";

// lks.cfg: read as an initial-data file (FileOpenError, InvalidNumberError)
// and written through a temporary file.
void readConfigFile(const std::filesystem::path& path, InitialData& d);
void writeConfigFile(const std::filesystem::path& path, const InitialData& d);

// geoData.cfg: the whole first line, without trimming (up to CR, LF, Ctrl-Z
// or the end). FileOpenError when the file cannot be opened.
std::string readGeoDataConfig(const std::filesystem::path& path);
// The GeoData folder as the data paths are formed from it (folder + "ITU/…"):
// ended by its separator, added when the line lacks it; empty stays empty.
std::string geoDataFolder(std::string path);
// Writes the one line followed by CR LF, through a temporary file.
void writeGeoDataConfig(const std::filesystem::path& path, const std::string& geoDataPath);

}  // namespace lks

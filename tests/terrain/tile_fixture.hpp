// Small GeoData folders made by the tests: SRTM3 and land-cover tiles zipped
// with libzip into a temporary directory.
#pragma once
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::testtiles {

namespace fs = std::filesystem;

constexpr int kSide = 1201;

// Writes `members` (name → bytes) into a new ZIP archive (deflate).
inline void writeZip(const fs::path& archive,
                     const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& members) {
    fs::create_directories(archive.parent_path());
    int err = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) throw std::runtime_error("zip_open failed: " + archive.string());
    for (const auto& [name, bytes] : members) {
        zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        if (!src || zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE) < 0) {
            if (src) zip_source_free(src);
            zip_discard(za);
            throw std::runtime_error("zip_file_add failed: " + name);
        }
    }
    if (zip_close(za) != 0) throw std::runtime_error("zip_close failed: " + archive.string());
}

// 1201 x 1201 big-endian samples in file order (row k from the north).
inline std::vector<std::uint8_t> hgtBytes(const std::function<std::int16_t(int k, int c)>& sample) {
    std::vector<std::uint8_t> b(static_cast<std::size_t>(kSide) * kSide * 2);
    for (int k = 0; k < kSide; ++k)
        for (int c = 0; c < kSide; ++c) {
            const auto v = static_cast<std::uint16_t>(sample(k, c));
            const std::size_t o = (static_cast<std::size_t>(k) * kSide + c) * 2;
            b[o] = static_cast<std::uint8_t>(v >> 8);
            b[o + 1] = static_cast<std::uint8_t>(v & 0xFF);
        }
    return b;
}

// A temporary GeoData folder, removed at the end of the test.
class GeoDataDir {
public:
    GeoDataDir() {
        std::random_device rd;
        root_ = fs::temp_directory_path() / ("lks-geodata-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root_);
    }
    ~GeoDataDir() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    GeoDataDir(const GeoDataDir&) = delete;
    GeoDataDir& operator=(const GeoDataDir&) = delete;

    const fs::path& root() const { return root_; }
    // geoDataPath as the program keeps it: with the final separator.
    std::string path() const { return root_.string() + "/"; }

    void addTerrain(const std::string& tile, const std::vector<std::uint8_t>& bytes) {
        writeZip(root_ / "SRTM3" / (tile + ".hgt.zip"), {{tile + ".hgt", bytes}});
    }
    void addTerrain(const std::string& tile, const std::function<std::int16_t(int, int)>& sample) {
        addTerrain(tile, hgtBytes(sample));
    }
    void addLandCover(const std::string& tile, const std::vector<std::uint8_t>& bytes) {
        writeZip(root_ / "LCV" / (tile + ".lcv.zip"), {{tile + ".lcv", bytes}});
    }
    void writeRaw(const fs::path& rel, const std::vector<std::uint8_t>& bytes) {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream f(root_ / rel, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

private:
    fs::path root_;
};

}  // namespace lks::testtiles

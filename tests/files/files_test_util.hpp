// A temporary folder for one test, removed with everything in it.
#pragma once
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lks::test {

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        // Two random numbers make a clash with another test's folder unlikely.
        path_ = std::filesystem::temp_directory_path() / ("lks-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code form reports failure without throwing a filesystem error; an exception
        // leaving a destructor would end the whole test program.
        std::filesystem::remove_all(path_, ec);
    }
    // A copy would share the path, and the first one destroyed would remove the folder under the
    // other.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Names of the files in the folder, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> v;
        // Subfolders are listed by name too, but not entered.
        for (const auto& e : std::filesystem::directory_iterator(path_)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& p) {
    // Binary mode keeps CRLF as it is. A file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& p, const std::string& bytes) {
    // Replaces an existing file; the parent folder must already exist.
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

}  // namespace lks::test

/*
 * Reads a file into a string, up to a byte limit, and reports open and read failures as an
 * lks::Error naming the file. On Unix the type is checked by name before opening and again on the
 * open descriptor, then a loop reads to the end or the limit. Elsewhere the checks go by path and
 * a single fread fetches the data.
 */
#include "common/input_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "common/error.hpp"

namespace lks {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int e) { return std::error_code(e, std::generic_category()).message(); }

}  // namespace

std::string readInputFile(const fs::path& path, std::size_t maxBytes) {
    const std::string name = path.string();
    auto refuse = [&](const std::string& why) -> Error {
        return Error("Не удалось открыть файл \"" + name + "\": " + why);
    };
#if defined(__unix__) || defined(__APPLE__)
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) throw refuse(errnoText(errno));
    if (S_ISDIR(st.st_mode)) throw refuse("это папка");
    if (!S_ISREG(st.st_mode)) throw refuse("это не обычный файл");
    // Non-blocking: should the name have become a FIFO since, open returns at once.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw refuse(errnoText(errno));
    // Closes the descriptor on every way out, including the throws below and a failed allocation.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Looks at the file actually opened, whatever the name meant at the first check, and refreshes
    // st so that st_size belongs to it.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw refuse("это не обычный файл");
    std::string out;
    // One byte more than the size lets the final read, which returns 0, happen without growing the
    // buffer: 1000 bytes get a buffer of 1001.
    const std::size_t want = std::min<std::size_t>(maxBytes, static_cast<std::size_t>(std::max<off_t>(st.st_size, 0)) + 1);
    out.resize(want);
    std::size_t got = 0;
    while (got < maxBytes) {
        // The size is only a hint, so a full buffer grows, for example from 1 byte to 4098, capped
        // at maxBytes. As got is below maxBytes, there is always room for at least one byte; a
        // read of 0 bytes would look like the end of the file.
        if (got == out.size()) out.resize(std::min(maxBytes, out.size() * 2 + 4096));
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error("Не удалось прочитать файл \"" + name + "\": " + errnoText(errno));
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
#else
    std::error_code ec;
    if (fs::is_directory(path, ec)) throw refuse("это папка");
    if (!fs::is_regular_file(path, ec)) throw refuse("это не обычный файл");
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) throw refuse(errnoText(errno));
    std::string out(maxBytes, '\0');
    const std::size_t got = std::fread(out.data(), 1, maxBytes, f);
    const bool bad = std::ferror(f) != 0;
    std::fclose(f);
    if (bad) throw Error("Не удалось прочитать файл \"" + name + "\"");
    out.resize(got);
    return out;
#endif
}

}  // namespace lks

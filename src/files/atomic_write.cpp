#include "files/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

#include "common/error.hpp"

namespace lks {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& target, const std::string& what) {
    throw Error("Не удалось записать файл \"" + target.string() + "\": " + what);
}

std::string errnoText(int e) { return std::error_code(e, std::generic_category()).message(); }

// A name beside the target that no other file has: the exclusive open
// ("x") refuses an existing one.
std::FILE* createTemporary(const fs::path& target, fs::path& tmp) {
    std::random_device rd;
    int lastErr = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, ".tmp%06x", static_cast<unsigned>(rd() & 0xffffff));
        tmp = target;
        tmp += suffix;
        errno = 0;
        if (std::FILE* f = std::fopen(tmp.string().c_str(), "wbx")) return f;
        lastErr = errno;
        if (lastErr != EEXIST) break;
    }
    fail(target, "не удалось создать временный файл \"" + tmp.string() + "\" (" + errnoText(lastErr) + ")");
}

}  // namespace

void writeFileAtomic(const fs::path& targetIn, std::string_view bytes) {
    fs::path target = targetIn;
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }

    fs::path tmp;
    std::FILE* f = createTemporary(target, tmp);
    auto abandon = [&](const std::string& what) {
        if (f) std::fclose(f);
        std::error_code rmEc;
        fs::remove(tmp, rmEc);
        fail(target, what);
    };

    errno = 0;
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        abandon("ошибка записи (" + errnoText(errno) + ")");
    if (std::fflush(f) != 0) abandon("ошибка записи (" + errnoText(errno) + ")");
#if defined(__unix__) || defined(__APPLE__)
    if (::fsync(fileno(f)) != 0 && errno != EINVAL) abandon("ошибка записи (" + errnoText(errno) + ")");
#endif
    int closed = std::fclose(f);
    f = nullptr;
    if (closed != 0) abandon("ошибка записи (" + errnoText(errno) + ")");

    // The replacement keeps the permissions of the file it replaces.
    auto st = fs::status(target, ec);
    if (!ec && fs::is_regular_file(st)) fs::permissions(tmp, st.permissions(), ec);

    fs::rename(tmp, target, ec);
    if (ec) abandon("не удалось заменить файл (" + ec.message() + ")");
}

}  // namespace lks

#include "files/atomic_write.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <vector>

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

// The file a symbolic link points to; the name itself otherwise.
fs::path resolvedTarget(const fs::path& target) {
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) return resolved;
    }
    return target;
}

// A written temporary waiting to be renamed over its target.
struct Pending {
    fs::path target;
    fs::path tmp;
};

Pending writeTemporary(const fs::path& targetIn, std::string_view bytes) {
    checkWritableTarget(targetIn);
    const fs::path target = resolvedTarget(targetIn);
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
    std::error_code ec;
    auto st = fs::status(target, ec);
    if (!ec && fs::is_regular_file(st)) fs::permissions(tmp, st.permissions(), ec);
    return {target, tmp};
}

void renameOver(const Pending& p) {
    // Checked again just before: a device or a folder is never replaced.
    std::error_code ec;
    const auto st = fs::symlink_status(p.target, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st))
        throw Error("Не удалось записать файл \"" + p.target.string() + "\": это не обычный файл");
    fs::rename(p.tmp, p.target, ec);
    if (ec) fail(p.target, "не удалось заменить файл (" + ec.message() + ")");
}

}  // namespace

void checkWritableTarget(const fs::path& target) {
    if (target.empty()) throw Error("Не задано имя файла для записи");
    std::error_code ec;
    const auto st = fs::status(target, ec);  // follows a symbolic link
    if (fs::exists(st)) {
        if (!fs::is_regular_file(st))
            throw Error("Не удалось записать файл \"" + target.string() + "\": " +
                        (fs::is_directory(st) ? "это папка" : "это не обычный файл"));
        return;
    }
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (!fs::is_directory(dir, ec))
        throw Error("Не удалось записать файл \"" + target.string() + "\": нет папки \"" + dir.string() + "\"");
}

void writeFileAtomic(const fs::path& targetIn, std::string_view bytes) {
    const Pending p = writeTemporary(targetIn, bytes);
    try {
        renameOver(p);
    } catch (...) {
        std::error_code ec;
        fs::remove(p.tmp, ec);
        throw;
    }
}

void writeFilesAtomic(std::span<const FileToWrite> files) {
    for (const FileToWrite& f : files) checkWritableTarget(f.target);
    std::vector<Pending> pending;
    std::size_t renamed = 0;
    try {
        for (const FileToWrite& f : files) pending.push_back(writeTemporary(f.target, f.bytes));
        for (; renamed < pending.size(); ++renamed) renameOver(pending[renamed]);
    } catch (...) {
        std::error_code ec;
        for (std::size_t i = 0; i < pending.size(); ++i) fs::remove(i < renamed ? pending[i].target : pending[i].tmp, ec);
        throw;
    }
}

}  // namespace lks

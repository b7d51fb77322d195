/*
 * Replaces files by writing the new bytes to a temporary beside the target, flushing them and
 * renaming the temporary over the target. A Pending record carries one target through the steps:
 * writeTemporary sets its paths, keepOld adds a backup name, renameOver makes the switch. A single
 * file needs no backup, since the rename is its last step; a group keeps backups so that renames
 * already done can be undone. Targets are checked before a temporary is made, and sameFile serves
 * both the group write and the check of a run's files.
 */
#include "files/atomic_write.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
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

// The generator is per thread, so concurrent writers share no state. The low 24 bits give six hex
// digits: kind "tmp" and the value 0xa3f1 make ".tmp00a3f1".
std::string randomSuffix(const char* kind) {
    static thread_local std::mt19937 gen{std::random_device{}()};
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%s%06x", kind, static_cast<unsigned>(gen() & 0xffffff));
    return suffix;
}

// A name beside the target that no other file has: the exclusive open
// ("x") refuses an existing one.
std::FILE* createTemporary(const fs::path& target, fs::path& tmp) {
    int lastErr = 0;
    for (int attempt = 0; attempt < 16; ++attempt) {
        tmp = target;
        tmp += randomSuffix("tmp");
        errno = 0;
        if (std::FILE* f = std::fopen(tmp.string().c_str(), "wbx")) return f;
        lastErr = errno;
        // A taken name is worth another random one; other errors, such as a folder without write
        // permission, end the attempts at once.
        if (lastErr != EEXIST) break;
    }
    fail(target, "не удалось создать временный файл \"" + tmp.string() + "\" (" + errnoText(lastErr) + ")");
}

// The file a symbolic link points to, followed link by link so that a link
// to a file not there yet gives that file; the name itself otherwise (and
// for a loop of links).
fs::path resolvedTarget(const fs::path& target) {
    std::error_code ec;
    if (!fs::is_symlink(target, ec)) return target;
    fs::path p = target;
    // Forty hops bound the walk, so a loop of links ends; the test after the loop then still sees
    // a link and gives back the original name.
    for (int hop = 0; hop < 40 && fs::is_symlink(p, ec); ++hop) {
        const fs::path to = fs::read_symlink(p, ec);
        if (ec) return target;
        // A relative link counts from the folder holding the link, not from the current one:
        // /a/link pointing to ../b/f gives /a/../b/f.
        p = to.is_absolute() ? to : p.parent_path() / to;
    }
    if (fs::is_symlink(p, ec)) return target;
    // The weak form accepts a path whose last part does not exist yet, which plain canonical would
    // refuse.
    fs::path resolved = fs::weakly_canonical(p, ec);
    return ec ? p : resolved;
}

// A written temporary waiting to be renamed over its target, and the old
// file kept aside meanwhile.
struct Pending {
    fs::path target;
    fs::path tmp;
    fs::path backup;  // empty: no old file
};

Pending writeTemporary(const fs::path& targetIn, std::string_view bytes) {
    checkWritableTarget(targetIn);
    const fs::path target = resolvedTarget(targetIn);
    fs::path tmp;
    // The temporary stands beside the resolved target, not beside the link, because a rename
    // cannot cross file systems.
    std::FILE* f = createTemporary(target, tmp);
    // Ends in fail, which throws, so nothing after a call to it runs. It sees f by reference: once
    // f is null the stream is not closed a second time.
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
    // EINVAL is let through: fsync gives it for a descriptor that does not support synchronizing.
    if (::fsync(fileno(f)) != 0 && errno != EINVAL) abandon("ошибка записи (" + errnoText(errno) + ")");
#endif
    // Closing can report a write error as well. The stream is gone whatever fclose returns, so f
    // is cleared before abandon may run.
    int closed = std::fclose(f);
    f = nullptr;
    if (closed != 0) abandon("ошибка записи (" + errnoText(errno) + ")");

    // The replacement keeps the permissions of the file it replaces.
    std::error_code ec;
    auto st = fs::status(target, ec);
    if (!ec && fs::is_regular_file(st)) fs::permissions(tmp, st.permissions(), ec);
    return {target, tmp, {}};
}

void renameOver(const Pending& p) {
    // Checked again just before: a device or a folder is never replaced.
    std::error_code ec;
    // The status of the name itself, not of what it points to: a symbolic link found here is
    // refused like a device.
    const auto st = fs::symlink_status(p.target, ec);
    if (!ec && fs::exists(st) && !fs::is_regular_file(st))
        throw Error("Не удалось записать файл \"" + p.target.string() + "\": это не обычный файл");
    fs::rename(p.tmp, p.target, ec);
    if (ec) fail(p.target, "не удалось заменить файл (" + ec.message() + ")");
}

// Keeps the old file under a second name (a hard link, or a copy where the
// file system has none) so that it can be put back.
void keepOld(Pending& p) {
    std::error_code ec;
    // Without an old file the backup stays empty, which tells the rollback to remove the new file
    // instead of restoring one.
    if (!fs::is_regular_file(fs::symlink_status(p.target, ec))) return;
    for (int attempt = 0; attempt < 16; ++attempt) {
        fs::path backup = p.target;
        backup += randomSuffix("old");
        // A hard link is a second name for the same content. The later rename takes away the
        // target's name alone, so the old bytes live on under the backup name.
        fs::create_hard_link(p.target, backup, ec);
        if (!ec) {
            p.backup = backup;
            return;
        }
        if (ec == std::errc::file_exists) continue;
        if (fs::copy_file(p.target, backup, fs::copy_options::none, ec)) {
            p.backup = backup;
            return;
        }
        if (ec != std::errc::file_exists) break;
    }
    fail(p.target, "старый файл не сохраняется на время записи (" + ec.message() + ")");
}

#if defined(__unix__) || defined(__APPLE__)
// Interrupt and termination signals held back while the files change.
class SignalsHeld {
public:
    // The mask is that of the calling thread. A held signal stays pending and arrives once the
    // destructor restores the old mask. When the mask cannot be set, active_ stays false and old_
    // is not used.
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&held, s);
        active_ = pthread_sigmask(SIG_BLOCK, &held, &old_) == 0;
    }
    ~SignalsHeld() {
        if (active_) pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t old_;
    bool active_ = false;
};
#else
struct SignalsHeld {};
#endif

// Tries to create a file in `dir`; the error number when that fails.
int probeFolder(const fs::path& dir) {
#if defined(__unix__) || defined(__APPLE__)
    // Creating a file answers the question directly, including for a file system mounted
    // read-only. A name already taken says nothing about the folder, so another is tried.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const fs::path probe = dir / (".lks-probe" + randomSuffix("w"));
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
#else
    (void)dir;
    return 0;
#endif
}

}  // namespace

void checkWritableTarget(const fs::path& target) {
    if (target.empty()) throw Error("Не задано имя файла для записи");
    std::error_code ec;
    const auto st = fs::status(target, ec);  // follows a symbolic link
    if (fs::exists(st) && !fs::is_regular_file(st))
        throw Error("Не удалось записать файл \"" + target.string() + "\": " +
                    (fs::is_directory(st) ? "это папка" : "это не обычный файл"));
    const fs::path dir = resolvedTarget(target).parent_path();
    // A bare name such as out.csv has an empty parent path, which stands for the current folder.
    const fs::path folder = dir.empty() ? fs::path(".") : dir;
    const auto dirSt = fs::status(folder, ec);
    if (fs::exists(dirSt) && !fs::is_directory(dirSt))
        throw Error("Не удалось записать файл \"" + target.string() + "\": \"" + folder.string() + "\" не папка, а файл");
    if (!fs::is_directory(dirSt))
        throw Error("Не удалось записать файл \"" + target.string() + "\": нет папки \"" + folder.string() + "\"");
    if (const int e = probeFolder(folder))
        throw Error("Не удалось записать файл \"" + target.string() + "\": в папку \"" + folder.string() +
                    "\" нельзя записать (" + errnoText(e) + ")");
}

void writeFileAtomic(const fs::path& targetIn, std::string_view bytes) {
    // writeTemporary removes its own temporary when it fails, so the handler below has to deal
    // with a failed rename alone.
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
    for (std::size_t i = 0; i < files.size(); ++i) {
        checkWritableTarget(files[i].target);
        for (std::size_t j = 0; j < i; ++j)
            if (sameFile(files[i].target, files[j].target))
                throw Error("Не удалось записать файл \"" + files[i].target.string() + "\": это тот же файл, что \"" +
                            files[j].target.string() + "\"");
    }
    // Held to the end of the function, so the rollback in the handler and the removal of backups
    // run under it too.
    const SignalsHeld held;
    std::vector<Pending> pending;
    // Splits pending for the rollback. With three files and a failure at the second rename it is
    // 1: file 0 gets its old content back, files 1 and 2 lose their temporaries and backups.
    std::size_t renamed = 0;
    try {
        for (const FileToWrite& f : files) pending.push_back(writeTemporary(f.target, f.bytes));
        // Every backup exists before the first rename, so a failure to make one still finds all
        // targets untouched.
        for (Pending& p : pending) keepOld(p);
        for (; renamed < pending.size(); ++renamed) renameOver(pending[renamed]);
    } catch (...) {
        std::error_code ec;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const Pending& p = pending[i];
            if (i < renamed) {
                // Put the old file back, or take the new one away where there was none.
                if (!p.backup.empty()) fs::rename(p.backup, p.target, ec);
                else fs::remove(p.target, ec);
            } else {
                fs::remove(p.tmp, ec);
                if (!p.backup.empty()) fs::remove(p.backup, ec);
            }
        }
        throw;
    }
    // The new files are in place by now, so a backup that cannot be removed does not fail the
    // call.
    std::error_code ec;
    for (const Pending& p : pending)
        if (!p.backup.empty()) fs::remove(p.backup, ec);
}

bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    const bool hasA = fs::exists(a, ea), hasB = fs::exists(b, eb);
    if (hasA && hasB) return fs::equivalent(a, b, ea);
    if (hasA != hasB) return false;
    // Without files there are no inodes to compare, so the paths are made absolute and normalized:
    // x and sub/../x come out equal.
    const fs::path ca = fs::weakly_canonical(fs::absolute(resolvedTarget(a), ea), ea);
    const fs::path cb = fs::weakly_canonical(fs::absolute(resolvedTarget(b), eb), eb);
    return ca.lexically_normal() == cb.lexically_normal();
}

void checkRunFiles(std::span<const RunFile> files) {
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const RunFile& x = files[j];
            const RunFile& y = files[i];
            // Two inputs may be the same file; a clash needs at least one output.
            if (!x.output && !y.output) continue;
            if (!sameFile(x.path, y.path)) continue;
            const RunFile& out = y.output ? y : x;
            const RunFile& other = y.output ? x : y;
            throw Error(out.option + " \"" + out.path.string() + "\" is the same file as " +
                        (other.output ? "the output " : "the input ") + other.option +
                        (other.path == out.path ? std::string() : " \"" + other.path.string() + "\"") +
                        ": a run never writes over its own files");
        }
    // Runs after all pairs are compared, so an overlap is reported before any folder is probed.
    for (const RunFile& f : files)
        if (f.output) checkWritableTarget(f.path);
}

}  // namespace lks

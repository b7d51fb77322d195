// Runs lks-calc as a child process, its output thrown away, for the
// benchmarks that time a whole command.
#pragma once
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace lks::benchdata {

// lks-calc beside the benchmarks in the build tree, or $LKS_CALC.
inline std::filesystem::path calcExe() {
    if (const char* e = std::getenv("LKS_CALC"); e && *e) return e;
    return std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "src" / "lks-calc";
}

// `lks-calc <args…>`; its exit code, or -1 when it could not start or did not exit.
inline int runCalc(const std::vector<std::string>& args) {
    const std::string exe = calcExe().string();
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace lks::benchdata

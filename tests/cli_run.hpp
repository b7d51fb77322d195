// lks-calc as a process for the command-line tests: the one way they run it.
#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace lks::testcli {

struct CalcResult {
    int status = -1;
    std::string out;
};

// What becomes of lks-calc's stderr: dropped, merged into the stdout read,
// or left to redirections in the arguments themselves.
enum class Stderr { drop, merge, asGiven };

// Exit status and stdout of `lks-calc <args>` run by the shell.
inline CalcResult runCalc(const std::string& args, Stderr err = Stderr::drop) {
    CalcResult r;
    const char* const tail = err == Stderr::drop ? " 2>/dev/null" : err == Stderr::merge ? " 2>&1" : "";
    const std::string cmd = std::string("'") + LKS_CALC_EXE + "' " + args + tail;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[65536];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

}  // namespace lks::testcli

#include <fstream>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

namespace lks::testcli {

struct CalcRun {
    int status = -1;
    std::string out, err;
};

// lks-calc with stdout and stderr kept apart (in files beside `scratch`);
// `maxFileBytes` > 0 limits the size of every file the process writes, which
// then fails with EFBIG as on a full disk.
// `wrapper` comes before the program, e.g. "timeout 60".
inline CalcRun runCalcCaptured(const std::string& args, const std::string& scratch, long maxFileBytes = 0,
                               const std::string& wrapper = "") {
    CalcRun r;
    const std::string outFile = scratch + ".out", errFile = scratch + ".err";
    const std::string cmd = wrapper + (wrapper.empty() ? "" : " ") + "'" + LKS_CALC_EXE + "' " + args + " >'" + outFile + "' 2>'" + errFile + "'";
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        if (maxFileBytes > 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit lim{static_cast<rlim_t>(maxFileBytes), static_cast<rlim_t>(maxFileBytes)};
            setrlimit(RLIMIT_FSIZE, &lim);
        }
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    auto slurp = [](const std::string& p) {
        std::ifstream f(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    };
    r.out = slurp(outFile);
    r.err = slurp(errFile);
    std::remove(outFile.c_str());
    std::remove(errFile.c_str());
    return r;
}

}  // namespace lks::testcli

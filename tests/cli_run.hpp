// lks-calc as a process for the command-line tests: exit status and stdout
// (stderr dropped).
#pragma once
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace lks::testcli {

struct CalcResult {
    int status = -1;
    std::string out;
};

inline CalcResult runCalc(const std::string& args) {
    CalcResult r;
    const std::string cmd = std::string("'") + LKS_CALC_EXE + "' " + args + " 2>/dev/null";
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

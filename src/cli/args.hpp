// Command-line options of lks-calc: "--name value", "--name=value" and flags.
#pragma once
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace lks::cli {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ArgSpec {
    std::set<std::string> valued;  // options that take a value, e.g. "--geodata"
    std::set<std::string> flags;   // options without a value, e.g. "--progress"
    std::map<std::string, std::string> aliases;  // short names, e.g. "-o" → "--output"
};

struct Args {
    std::vector<std::string> positional;
    std::map<std::string, std::string> options;
    bool help = false;

    bool has(const std::string& name) const { return options.count(name) != 0; }
    std::optional<std::string> get(const std::string& name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
    // The option's value as a number; UsageError when missing or not a number.
    double number(const std::string& name) const;
    std::string required(const std::string& name) const;
};

// Parses argv[first..argc). Throws UsageError on an unknown option or a
// missing value. "-h"/"--help" sets help.
Args parseArgs(int argc, char** argv, int first, const ArgSpec& spec);

// Prints "lks-calc: <message>" on stderr and returns exit status 2.
int fail(const std::string& message);

}  // namespace lks::cli

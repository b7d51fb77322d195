/*
 * Turns argv into an Args in one left-to-right pass, checking each name against the command's
 * ArgSpec; number() and required() then read the collected options. Bad usage surfaces as
 * UsageError. Whether an option is mandatory is decided only when a command asks for it.
 */
#include "cli/args.hpp"

#include <iostream>

#include "common/numbers.hpp"

namespace lks::cli {

double Args::number(const std::string& name) const {
    auto v = get(name);
    if (!v) throw UsageError("missing option " + name);
    auto d = parseStrict(*v);
    if (!d) throw UsageError("option " + name + ": not a number: " + *v);
    return *d;
}

std::string Args::required(const std::string& name) const {
    auto v = get(name);
    if (!v) throw UsageError("missing option " + name);
    return *v;
}

Args parseArgs(int argc, char** argv, int first, const ArgSpec& spec) {
    Args a;
    for (int i = first; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "-h" || s == "--help") {
            a.help = true;
            continue;
        }
        // The short name is matched up to any '=', so "-o=x.csv" becomes "--output=x.csv" and then
        // takes the same path as the long form.
        if (auto al = spec.aliases.find(s.substr(0, s.find('='))); al != spec.aliases.end())
            s = al->second + s.substr(al->first.size());
        if (s.size() > 2 && s.rfind("--", 0) == 0) {
            std::string name = s, value;
            bool inlineValue = false;
            if (auto eq = s.find('='); eq != std::string::npos) {
                name = s.substr(0, eq);
                value = s.substr(eq + 1);
                inlineValue = true;
            }
            if (spec.flags.count(name)) {
                if (inlineValue) throw UsageError("option " + name + " takes no value");
                a.options[name] = "";
            } else if (spec.valued.count(name)) {
                if (!inlineValue) {
                    if (i + 1 >= argc) throw UsageError("option " + name + " needs a value");
                    // The next argument is taken whatever it starts with, so a negative value
                    // works; ++i keeps it from being parsed again.
                    value = argv[++i];
                }
                a.options[name] = value;
            } else {
                throw UsageError("unknown option " + name);
            }
            continue;
        }
        // A dash argument that parses as a number, such as "-5", stays positional.
        if (s.size() > 1 && s[0] == '-' && !parseStrict(s)) throw UsageError("unknown option " + s);
        a.positional.push_back(s);
    }
    return a;
}

int fail(const std::string& message) {
    std::cerr << "lks-calc: " << message << "\n";
    return 2;
}

}  // namespace lks::cli

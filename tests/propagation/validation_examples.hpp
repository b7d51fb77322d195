// The ITU-R SG3 validation examples of P.2001 (folder p2001-validation of the
// shared data): per example a profile and a table of results, one case a row.
#pragma once
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "sample_paths.hpp"
#include "table_csv.hpp"
#include "test_data.hpp"

namespace lks::validation {

inline std::filesystem::path folder() { return testdata::sharedDir() / "p2001-validation"; }

// A profile file: distance (km), height (m) and zone (1 sea, 3 coastal land,
// 4 inland) a row, after a header.
inline sample::Profile readProfile(const std::filesystem::path& file) {
    const testcsv::Table t = testcsv::read(file.string());
    sample::Profile p;
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
        p.d.push_back(t.number(i, 0));
        p.h.push_back(t.number(i, 1));
        p.zone.push_back(static_cast<std::uint8_t>(t.number(i, 2)));
    }
    return p;
}

// One example ("prof4", "b2iseac"): its profile and its cases.
struct Example {
    sample::Profile profile;
    testcsv::Table results;
};
inline constexpr std::size_t kCasesPerExample = 2215;

inline Example readExample(const std::string& name) {
    return {readProfile(folder() / (name + "_profile.csv")),
            testcsv::read((folder() / (name + "_results.csv")).string())};
}

// The largest difference from the tables and the case it is at (the file
// line of the row); NaN counts as infinite.
struct Largest {
    double diff = 0;
    std::string at;
    void note(double d, const std::string& example, std::size_t row) {
        if (d <= diff) return;
        diff = std::isnan(d) ? INFINITY : d;
        at = example + " row " + std::to_string(row + 2);
    }
};

}  // namespace lks::validation

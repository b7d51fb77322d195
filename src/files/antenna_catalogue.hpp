// The antenna catalogue: a CSV file of antennas (UTF-8, a header, '#'
// comment lines, RFC 4180 quoting, ';' and decimal commas of European
// spreadsheets) with the columns antenna, minGHz, maxGHz, gainDbi, pattern.
// The pattern is "F.699" (ITU-R F.699 peak envelope), "F.1245" (ITU-R F.1245
// average side lobes) or a pattern file (NSMA .adf, MSI .msi/.pln) beside
// the catalogue.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/antenna_pattern.hpp"

namespace lks {

inline constexpr const char* kAntennaCatalogueColumns[] = {"antenna", "minGHz", "maxGHz", "gainDbi", "pattern"};

enum class AntennaPatternKind { f699, f1245, file };

struct CatalogueAntenna {
    std::string antenna;
    double minGHz = 0, maxGHz = 0;
    double gainDbi = 0;  // boresight gain; a pattern file gives only the shape
    AntennaPatternKind kind = AntennaPatternKind::f699;
    std::filesystem::path patternFile;       // kind file: the file, relative ones taken beside the catalogue
    std::optional<MeasuredPattern> pattern;  // kind file: the file read (readAntennaCatalogue)
    std::size_t line = 0;                    // the row's line in the catalogue

    bool covers(double freqGHz) const { return freqGHz >= minGHz && freqGHz <= maxGHz; }
};
using AntennaCatalogue = std::vector<CatalogueAntenna>;

// The antennas of a catalogue text in file order, pattern files not read.
// Throws lks::Error naming `label` and the line of the first bad row: a
// missing column, another count of fields than the header, an empty or
// repeated name, a value not a number or out of range, maxGHz not above
// minGHz, an empty pattern.
AntennaCatalogue parseAntennaCatalogue(std::string_view text, const std::string& label,
                                       const std::filesystem::path& baseDir);
// The file read and parsed, with every pattern file it names read (an error
// in one names the catalogue's line and the pattern file's).
AntennaCatalogue readAntennaCatalogue(const std::filesystem::path& path);

// The antenna of that name (compared exactly); nullptr when none.
const CatalogueAntenna* findAntenna(const AntennaCatalogue& c, const std::string& antenna);

// Gain of a catalogue antenna towards a direction off its axis (the whole
// angle and its components in the antenna's frame, as offAxis gives them),
// co- or cross-polar. Reference patterns are symmetric about the axis and
// take the whole angle; their cross-polar gain is the co-polar one less the
// default discrimination for the gain. A pattern file's shape is moved to
// the catalogue's gain. Throws lks::Error for a pattern file not read.
struct AntennaGain {
    double gainDbi = 0;
    double xpdDb = 0;                // boresight discrimination taken or read
    bool xpdFromFile = false;        // from the file's cross-polar cuts
    bool clamped = false;            // an angle outside a file cut's points
    bool frequencyOutsideRange = false;  // outside the band of the catalogue row or the Recommendation
    std::optional<ReferencePatternParams> reference;  // the reference pattern's values
};
AntennaGain antennaGain(const CatalogueAntenna& a, double freqGHz, double offAxisDeg, double azimuthDeg,
                        double elevationDeg, bool crossPolar = false);

}  // namespace lks

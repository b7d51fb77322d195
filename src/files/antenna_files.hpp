// Antenna patterns from makers' files: the NSMA WG16.99.050 standard format
// (".adf": "KEY:,value" header records, then pattern-cut blocks PATCUT,
// POLARI, NUPOIN, FSTLST and the points "angle,gain") and the MSI Planet
// text format (".msi", ".pln": NAME, FREQUENCY, GAIN in dBd or dBi, then
// HORIZONTAL 360 and VERTICAL 360 lines "angle attenuation" below the peak).
// The cuts come out in dBi, angles in (−180, 180], the vertical one positive
// above the horizon (see MeasuredPattern).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "link/antenna_pattern.hpp"

namespace lks {

// dBd to dBi: the gain of a half-wave dipole.
inline constexpr double kDipoleGainDbi = 2.15;

// Each throws lks::Error naming `label` and the line of the first fault:
// a record or point that is not a number, a cut with fewer or more points
// than it announces, an angle out of −360..360 or given twice, a gain unit
// other than dBi/dBd, no gain, no horizontal or vertical cut.
MeasuredPattern parseNsmaPattern(std::string_view text, const std::string& label);
MeasuredPattern parseMsiPattern(std::string_view text, const std::string& label);

// The file read and parsed by its extension (.adf: NSMA; .msi, .pln: MSI;
// any other: NSMA when its first record is "KEY:,", else MSI). Throws
// lks::Error when it cannot be read or is bad.
MeasuredPattern readAntennaPatternFile(const std::filesystem::path& path);

}  // namespace lks

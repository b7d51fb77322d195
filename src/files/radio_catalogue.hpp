// The radio catalogue: a CSV file of radios with adaptive modulation, one row
// per mode (UTF-8, a header, '#' comment lines, RFC 4180 quoting) with the
// columns radio, minGHz, maxGHz, channelMHz, mode, capacityMbps, txPowerDbm,
// thresholdDbm. A configuration is one radio at one channel width.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/radio_modes.hpp"

namespace lks {

inline constexpr const char* kRadioCatalogueColumns[] = {"radio",        "minGHz",       "maxGHz",
                                                         "channelMHz",   "mode",         "capacityMbps",
                                                         "txPowerDbm",   "thresholdDbm"};
// The catalogue shipped with the program, under share/lks/.
inline constexpr const char* kDefaultRadioCatalogueName = "radios.csv";

using RadioCatalogue = std::vector<RadioConfiguration>;

// The configurations of a catalogue text in the order they first appear,
// each with its modes by rising capacity. Throws lks::Error naming `label`
// and the line of the first bad row: a missing column, an empty name, a value
// that is not a number or out of range, a band that differs between the rows
// of a configuration, a mode named twice or two modes of one capacity; and
// naming both lines, a faster mode of a configuration with a lower threshold
// than a slower one. About linear in the rows (a configuration's modes are looked
// up by name and capacity, sorted once).
RadioCatalogue parseRadioCatalogue(std::string_view text, const std::string& label);
// The file read and parsed; lks::Error when it cannot be read.
RadioCatalogue readRadioCatalogue(const std::filesystem::path& path);

// The catalogue lks-calc, the window and the network work with: the shipped
// one beside the program (defaultRadioCataloguePath of `programDir`), unless
// left out, with the user's file added (an empty path: none). Throws
// lks::Error "Каталог радио не найден: PATH" when the shipped file is
// missing, and the reader's error for a file that cannot be read or is bad.
RadioCatalogue loadRadioCatalogue(const std::filesystem::path& programDir, const std::filesystem::path& userFile,
                                  bool withShipped = true);

// `added` joined to `base`: a configuration of the same radio and channel
// width replaces the base's, the others are appended.
void addToCatalogue(RadioCatalogue& base, const RadioCatalogue& added);

// The configurations whose band holds every frequency given.
RadioCatalogue configurationsFor(const RadioCatalogue& c, const std::vector<double>& freqGHz);

// The configuration of a radio (names compared exactly) at a channel width;
// without a width, the radio's only configuration holding both frequencies
// `freqGHz` (when given). Throws lks::Error when there is none, or several
// and no width chooses.
const RadioConfiguration& findRadioConfiguration(const RadioCatalogue& c, const std::string& radio,
                                                 std::optional<double> channelMHz,
                                                 const std::vector<double>& freqGHz = {});

// The configuration of the radio stored with a link (InitialData::radio,
// which must be set), checked against the link's frequencies. Throws
// lks::Error naming `file` when the catalogue has none that fits.
RadioConfiguration storedRadioConfiguration(const RadioCatalogue& c, const InitialData& id, const std::string& file);

// Where the shipped catalogue lies for a program in `programDir`:
// programDir/../share/lks/radios.csv (the installed layout, and that of the
// build tree).
std::filesystem::path defaultRadioCataloguePath(const std::filesystem::path& programDir);

}  // namespace lks

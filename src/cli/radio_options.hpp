// The radio catalogue options shared by lks-calc radios, link and batch:
// --catalogue FILE (added to the shipped catalogue; a configuration of the
// same radio and channel width replaces the shipped one) and
// --catalogue-only (FILE alone).
#pragma once
#include <string>

#include "cli/args.hpp"
#include "common/json.hpp"
#include "files/radio_catalogue.hpp"

namespace lks::cli {

// The options' names, for an ArgSpec.
inline constexpr const char* kCatalogueOption = "--catalogue";
inline constexpr const char* kCatalogueOnlyFlag = "--catalogue-only";

// The help text of both options.
extern const char* const kCatalogueHelp;

// The shipped catalogue, then --catalogue FILE. UsageError for
// --catalogue-only without --catalogue; lks::Error for a catalogue that
// cannot be read or has a bad row.
RadioCatalogue catalogueOption(const Args& args);

// "modes": {"radio", "channelMHz", "12": {...}, "21": {...}}.
void writeRadioModesJson(JsonWriter& w, const RadioModes& modes);

}  // namespace lks::cli

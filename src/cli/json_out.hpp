// JSON pieces shared by the lks-calc commands.
#pragma once
#include "common/json.hpp"
#include "propagation/geoclimate.hpp"

namespace lks::cli {

// Every field of the run's geoclimatic values, as one object.
void writeGeoClimate(JsonWriter& w, const GeoClimate& gc);

}  // namespace lks::cli

// Where the link lies: its stations and the middle of the path, where the
// geoclimatic values of the run are read.
#pragma once
#include <string>

#include "link/initial_data.hpp"
#include "propagation/geoclimate.hpp"
#include "terrain/height_grid.hpp"

namespace lks {

GeoPosition stationPosition(const InitialData& id, int station);

// The arithmetic middle of the two stations' latitudes and longitudes (a
// path across the 180th meridian is refused before it gets here).
GeoPosition linkMidpoint(const InitialData& id);

// Where a map of the link is centred: linkMidpoint, except for a path across
// the 180th meridian (refused by the calculation, still shown), whose middle
// along the great circle is taken, its longitude within −180…180.
GeoPosition linkMapCentre(const InitialData& id);

// The link's geoclimatic values: the ITU maps under geoDataPath + "ITU/…" (or
// already in memory) at linkMidpoint, with the link's availability. Throws
// lks::Error naming the map file on failure.
GeoClimate linkGeoClimate(const InitialData& id, const std::string& geoDataPath);
GeoClimate linkGeoClimate(const InitialData& id, const GeoMaps& maps);

}  // namespace lks

// Where an antenna points and how far off its axis a third station lies:
// straight lines between the stations in an Earth-centred Cartesian frame on
// the sphere of average Earth radius, 6371 km (no refraction: the geometric
// direction).
#pragma once

namespace lks {

// A station: latitude and longitude in degrees, antenna height above sea
// level in metres (ground height plus the antenna's height above ground).
struct StationPosition {
    double latDeg = 0, lonDeg = 0;
    double heightAslM = 0;
};

// The direction from one station to another in the first one's local frame.
struct Pointing {
    double azimuthDeg = 0;    // from true north, clockwise, 0..360
    double elevationDeg = 0;  // above the local horizontal, −90..90
    double distanceKm = 0;    // straight-line distance
};
Pointing pointing(const StationPosition& from, const StationPosition& to);

// How far off the axis of an antenna at `site` aimed at `aimedAt` the
// station `other` lies: the 3-D angle between the two directions, and its
// components in the antenna's frame (the horizontal cut's plane holds the
// axis and the horizontal perpendicular to it, the vertical cut's plane the
// axis and the vertical): azimuth positive clockwise seen from above
// (−180..180), elevation positive above the axis (−90..90), with
// cos(offAxis) = cos(azimuth)·cos(elevation). A station at the antenna's
// own place lies at 0°.
struct OffAxis {
    double offAxisDeg = 0;
    double azimuthDeg = 0;
    double elevationDeg = 0;
    Pointing axis;     // where the antenna points
    Pointing towards;  // the direction to the other station
};
OffAxis offAxis(const StationPosition& site, const StationPosition& aimedAt, const StationPosition& other);

}  // namespace lks

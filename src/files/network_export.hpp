// A network of links on a map: the results of a batch run joined with the
// stations' positions of its links file, written as KML/KMZ (Google Earth)
// and GeoJSON (GIS programs). Every value is the text the results file holds.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/batch_csv.hpp"

namespace lks {

struct NetworkStation {
    std::string name;
    double lat = 0, lon = 0;
};

struct NetworkLink {
    std::size_t row = 0;    // index among the data rows of the links file
    std::string name;       // the results' name column
    bool located = false;   // both stations' positions known (the row was read)
    std::array<NetworkStation, 2> station;  // stations 1 and 2
    std::vector<std::string> values;        // one per Network::columns, as the results file holds them
};

struct Network {
    std::vector<std::string> columns;  // the results file's columns
    std::vector<NetworkLink> links;    // in the results' order
};

// The rows of `results` with the stations of the same rows of `input` (the
// links file the results were computed from; rows it lacks stay unlocated).
Network networkOf(const BatchResultsTable& results, const BatchInput& input);

// The same for a run held in memory, link by link as they finish (the
// window): the results file's columns, and one row as that file holds it.
std::vector<std::string> batchResultsColumns();
NetworkLink networkLinkOf(std::size_t row, const BatchLink& link, const BatchOutcome& outcome);
// Whether the row's stations are placed on the map: it was read and both
// positions are on the globe.
bool batchLinkLocated(const BatchLink& link);

// How a link is drawn: by the worse direction's margin at the required
// availability; a link refused or not computed apart.
enum class LinkGrade { good, marginal, failing, notComputed };
inline constexpr double kGoodMarginDb = 10;  // good from here up, marginal from 0

struct LinkGradeStyle {
    LinkGrade grade;
    const char* id;       // KML style id and the "grade" property
    const char* caption;  // legend text
    std::uint8_t r, g, b;
};
// Every grade in the legend's order.
std::span<const LinkGradeStyle> linkGradeStyles();
const LinkGradeStyle& linkGradeStyle(LinkGrade grade);
LinkGrade linkGrade(double marginDb12, double marginDb21, bool refused);
// A row's grade from its columns marginDb12, marginDb21 and error.
LinkGrade linkGrade(const Network& network, const NetworkLink& link);
// Whether a row carries warnings (its warnings column is not empty).
bool linkWarned(const Network& network, const NetworkLink& link);

// doc.kml: the styles, a folder of links (LineString from station 1 to 2,
// ExtendedData named as the columns, plus "grade" and "warned"), a folder of
// stations (Point), the legend in the description and, with `legendImage`,
// as a screen overlay of legend.png.
std::string networkKml(const Network& network, bool legendImage);
// The legend as a picture: a line in each grade's colour with its bound.
std::string networkLegendPng();
// The KMZ: doc.kml and legend.png with fixed dates.
std::string networkKmz(const Network& network);
// A FeatureCollection: one LineString per link (geometry null when not
// located) with the columns as properties (numbers where every row's value
// is one, null where empty) plus "kind", "grade", "warned", "stroke",
// "stroke-width"; then the stations as Points.
std::string networkGeoJson(const Network& network);

}  // namespace lks

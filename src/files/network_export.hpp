// A network of links on a map: the results of a batch run joined with the
// stations' positions of its links file, written as KML/KMZ (Google Earth)
// and GeoJSON (GIS programs). Every value is the text the results file holds,
// beside it the number it stands for, read once.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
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
    std::vector<double> numbers;            // the same as numbers: NaN where empty or text (or missing)
};

struct Network {
    std::vector<std::string> columns;  // the results file's columns
    std::vector<NetworkLink> links;    // in the results' order

    // The index of a column; -1 when there is none of that name.
    int column(std::string_view name) const;
    // A row's text and number in a column ("" and NaN where there is none).
    const std::string& text(const NetworkLink& l, int column) const;
    double number(const NetworkLink& l, int column) const;
    const std::string& text(const NetworkLink& l, std::string_view name) const { return text(l, column(name)); }
    double number(const NetworkLink& l, std::string_view name) const { return number(l, column(name)); }
};

// The rows of `results` with the stations of the same rows of `input` (the
// links file the results were computed from; rows it lacks stay unlocated).
Network networkOf(const BatchResultsTable& results, const BatchInput& input);

// The same for a run held in memory, link by link as they finish (the
// window): one row as the results file holds it (its columns are
// batchResultsColumns(radio)).
NetworkLink networkLinkOf(std::size_t row, const BatchLink& link, const BatchOutcome& outcome, bool radio = false);
// Whether the row's stations are placed on the map: it was read and both
// positions are on the globe.
bool batchLinkLocated(const BatchLink& link);

// How a link is drawn. A row without a radio: by the worse direction's
// margin at the required availability. A row with a radio (its capacity
// columns filled): by the worse direction's capacity at the required
// availability, the red of a failing margin when no mode holds. A link
// refused or not computed apart.
enum class LinkGrade {
    good, marginal, failing, notComputed,                             // by margin
    noMode, capacityLow, capacityMedium, capacityHigh, capacityTop,  // by capacity
};
inline constexpr double kGoodMarginDb = 10;  // good from here up, marginal from 0
// Capacity classes of a microwave backhaul link, Mbit/s: below 100 does not
// carry one LTE site's peak; up to 400 carries a site or a short chain of
// them (28-56 MHz channels in their upper modes, 433 Mbit/s at most in the
// shipped catalogue); up to 1000 an aggregation link; from 1000 a 5G site or
// a ring, which below 50 GHz takes 112 MHz channels or both polarisations.
inline constexpr double kCapacityLowMbps = 100, kCapacityMediumMbps = 400, kCapacityHighMbps = 1000;

struct LinkGradeStyle {
    LinkGrade grade;
    const char* id;       // KML style id and the "grade" property
    const char* caption;  // legend text
    std::uint8_t r, g, b;
};
// The grades in the legend's order: those by margin, then with `capacity`
// those of rows with a radio.
std::span<const LinkGradeStyle> linkGradeStyles(bool capacity = false);
const LinkGradeStyle& linkGradeStyle(LinkGrade grade);
LinkGrade linkGrade(double marginDb12, double marginDb21, bool refused);
// A row with a radio by its capacities at the required availability, Mbit/s.
LinkGrade capacityGrade(double capacityMbps12, double capacityMbps21, bool refused);
// Whether a grade fails the requirement: margin below 0, or no mode holds.
bool gradeFails(LinkGrade grade);
// A row's grade from its columns marginDb12, marginDb21, error and, when a
// radio was chosen for it, capacityAtRequiredMbps12 and 21.
LinkGrade linkGrade(const Network& network, const NetworkLink& link);
// Whether a row carries warnings (its warnings column is not empty).
bool linkWarned(const Network& network, const NetworkLink& link);
// Whether a row was computed with a radio (a capacity cell not empty).
bool linkHasRadio(const Network& network, const NetworkLink& link);
// Whether some row of the network has a radio: the legend then shows the
// capacity classes.
bool networkHasRadios(const Network& network);
// Whether the network has the columns of the radio's modes.
bool networkHasRadioColumns(const Network& network);

// doc.kml: the styles (those of the capacity classes only when a row has a
// radio), a folder of links (LineString from station 1 to 2,
// ExtendedData named as the columns, plus "grade" and "warned"), a folder of
// stations (Point), the legend in the description and, with `legendImage`,
// as a screen overlay of legend.png.
std::string networkKml(const Network& network, bool legendImage);
// The legend as a picture: a line in each grade's colour with its bound;
// with `capacity` the capacity classes follow.
std::string networkLegendPng(bool capacity = false);
// The KMZ: doc.kml and legend.png with fixed dates.
std::string networkKmz(const Network& network);
// A FeatureCollection: one LineString per link (geometry null when not
// located) with the columns as properties (numbers where every row's value
// is one, null where empty) plus "kind", "grade", "warned", "stroke",
// "stroke-width"; then the stations as Points.
std::string networkGeoJson(const Network& network);

}  // namespace lks

// The network files of a batch run: opened by GDAL/OGR with every link and
// the values of the results file, the KML's structure, the colour rule, and
// equal bytes for equal inputs.
#include <gtest/gtest.h>
#include <cpl_minixml.h>
#include <cpl_vsi.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "files/files_test_util.hpp"
#include "files/kmz_parts.hpp"
#include "files/network_export.hpp"

namespace lks {
namespace {

BatchLink located(const std::string& name, double lat1, double lon1, double lat2, double lon2) {
    BatchLink l;
    l.name = name;
    l.id.station[1].lat = lat1;
    l.id.station[1].lon = lon1;
    l.id.station[2].lat = lat2;
    l.id.station[2].lon = lon2;
    l.id.stationName = {"", name, name};
    return l;
}

BatchOutcome computed(double m12, double m21, const std::string& warning = "") {
    BatchOutcome o;
    o.ok = true;
    o.results.pathLengthKm = 21.5;
    o.results.marginDb = {m12, m21};
    o.results.achievedAvailabilityPct = {99.9991, 99.95};
    o.samplesOutsideArea = warning.empty() ? 0 : 3;
    if (!warning.empty()) o.warnings.push_back({LinkWarningKind::samplesOutsideArea, warning});
    return o;
}

BatchOutcome refused(const std::string& error) {
    BatchOutcome o;
    o.error = error;
    return o;
}

// Six rows of a links file: every grade, a row with a warning, a row refused
// after it was read (located) and one refused while read (not located), a
// name with a comma, quotes and markup.
struct SampleNetwork {
    BatchInput input;
    std::vector<BatchOutcome> outcomes;
    std::string results;
    Network network;
    SampleNetwork() {
        input.links = {located("Альфа-Бета", 55.5, 37.6, 55.6, 37.9),
                       located("B, \"2\" <x&y>", 55.7, 37.5, 55.72, 37.8),
                       located("C", 56.1, 38.0, 56.2, 38.3),
                       located("D", 54.9, 36.9, 55.0, 37.2),
                       located("E", 55.0, 38.0, 55.1, 38.1),
                       BatchLink{}};
        input.links[5].name = "missing.dat";
        input.links[5].error = "Файл \"missing.dat\" не найден";
        input.rows = {0, 1, 2, 3, 4, 5};
        input.totalRows = 6;
        outcomes = {computed(25.25, 12), computed(10, 9.96),
                    computed(-3.5, 20, "Профиль выходит за загруженную область"),
                    computed(1e-5, 14), refused("Доступность: 100.5 вне 0…100"), refused(input.links[5].error)};
        results = batchResultsHeader(false, true);
        for (std::size_t k = 0; k < 6; ++k)
            results += batchResultsRow(k, input.links[k].name, outcomes[k], false, batchResultsInput("links", 6));
        network = networkOf(readBatchResults(results), input);
    }
};

// A radio of three modes; in each direction the mode held at the required
// availability (-1: none).
BatchOutcome withRadio(BatchOutcome o, int mode12, int mode21) {
    RadioModes r;
    r.configuration.radio = "Generic 18 GHz";
    r.configuration.channelMHz = 56;
    r.configuration.modes = {{"QPSK", 86.7, 23, -82}, {"128QAM", 303.3, 20, -66.5}, {"1024QAM", 433.4, 17, -57}};
    const int modes[] = {mode12, mode21};
    for (std::size_t d = 0; d < 2; ++d) {
        r.direction[d].modeAtRequired = modes[d];
        r.direction[d].capacityAtRequiredMbps = modes[d] < 0 ? 0 : r.configuration.modes[std::size_t(modes[d])].capacityMbps;
        r.direction[d].meanCapacityMbps = 420.5;
        r.direction[d].unavailableMinutesPerYear = 1.25;
    }
    o.radio = r;
    return o;
}

// A links file with a radio column: rows graded by the worse direction's
// capacity (medium, high, low, no mode although the margin is good, a
// failing margin carrying QPSK), a row without a radio graded by its margin,
// a radio row refused.
struct RadioNetwork {
    BatchInput input;
    std::vector<BatchOutcome> outcomes;
    std::string results;
    Network network;
    std::vector<LinkGrade> grades = {LinkGrade::capacityMedium, LinkGrade::capacityHigh, LinkGrade::capacityLow,
                                     LinkGrade::noMode,         LinkGrade::capacityLow,  LinkGrade::good,
                                     LinkGrade::notComputed};
    RadioNetwork() {
        input.links = {located("R1", 40.6, 22.9, 40.65, 23.0),   located("R2", 40.5, 23.1, 40.6, 23.2),
                       located("R3", 40.4, 22.9, 40.45, 23.0),   located("R4", 40.3, 23.0, 40.4, 23.1),
                       located("R5", 40.2, 23.3, 40.25, 23.4),   located("plain", 40.7, 22.8, 40.75, 22.9),
                       located("wrong band", 40.1, 23.5, 40.2, 23.6)};
        input.rows = {0, 1, 2, 3, 4, 5, 6};
        input.totalRows = 7;
        input.radioColumn = true;
        outcomes = {withRadio(computed(12, 15), 2, 1),  withRadio(computed(20, 20), 2, 2),
                    withRadio(computed(8, 30), 0, 2),   withRadio(computed(25, 25), -1, 2),
                    withRadio(computed(-4, -6, "Профиль выходит за загруженную область"), 0, 0),
                    computed(14, 11),                   refused("«Generic 38 GHz», 28 МГц не для 18 ГГц")};
        results = batchResultsHeader(true, true);
        for (std::size_t k = 0; k < outcomes.size(); ++k)
            results += batchResultsRow(k, input.links[k].name, outcomes[k], true, batchResultsInput("radio links", 7));
        network = networkOf(readBatchResults(results), input);
    }
};

TEST(NetworkGrade, WorseDirectionAtTheBounds) {
    const struct {
        double m12, m21;
        bool refused;
        LinkGrade grade;
    } cases[] = {
        {25, 12, false, LinkGrade::good},          {10, 10, false, LinkGrade::good},
        {10, 9.999, false, LinkGrade::marginal},   {30, 0, false, LinkGrade::marginal},
        {0, -0.001, false, LinkGrade::failing},    {-20, 30, false, LinkGrade::failing},
        {25, 25, true, LinkGrade::notComputed},    {NAN, 25, false, LinkGrade::notComputed},
        {25, INFINITY, false, LinkGrade::notComputed},
    };
    for (const auto& c : cases) EXPECT_EQ(linkGrade(c.m12, c.m21, c.refused), c.grade) << c.m12 << " " << c.m21;
}

TEST(NetworkGrade, WorseDirectionsCapacityAtTheBounds) {
    const struct {
        double c12, c21;
        bool refused;
        LinkGrade grade;
    } cases[] = {
        {0, 433.4, false, LinkGrade::noMode},           {0, 0, false, LinkGrade::noMode},
        {1e-3, 500, false, LinkGrade::capacityLow},     {99.99, 2000, false, LinkGrade::capacityLow},
        {100, 100, false, LinkGrade::capacityMedium},   {400, 399.9, false, LinkGrade::capacityMedium},
        {400, 400, false, LinkGrade::capacityHigh},     {433.4, 999.9, false, LinkGrade::capacityHigh},
        {1000, 1000, false, LinkGrade::capacityTop},    {5000, 1e6, false, LinkGrade::capacityTop},
        {433.4, 433.4, true, LinkGrade::notComputed},   {NAN, 100, false, LinkGrade::notComputed},
        {100, INFINITY, false, LinkGrade::notComputed}, {-1, 100, false, LinkGrade::notComputed},
    };
    for (const auto& c : cases)
        EXPECT_EQ(capacityGrade(c.c12, c.c21, c.refused), c.grade) << c.c12 << " " << c.c21 << " " << c.refused;
    // Failing the requirement: a margin below 0, or no mode held.
    for (const LinkGradeStyle& s : linkGradeStyles(true))
        EXPECT_EQ(gradeFails(s.grade), s.grade == LinkGrade::failing || s.grade == LinkGrade::noMode) << s.id;
}

// A row is graded by capacity when a capacity cell holds anything, by margin
// when both are empty or the network has no such columns.
TEST(NetworkGrade, ByCapacityOnlyWhereARadioWasChosen) {
    const struct {
        const char *cap12, *cap21, *error;
        bool radio;
        LinkGrade grade;
    } cases[] = {
        {"", "", "", false, LinkGrade::failing},  // margins -3 and 5
        {"250", "120.5", "", true, LinkGrade::capacityMedium},
        {"0", "120.5", "", true, LinkGrade::noMode},
        {"250", "", "", true, LinkGrade::notComputed},
        {"fast", "250", "", true, LinkGrade::notComputed},
        {"", "", "refused", false, LinkGrade::notComputed},
    };
    for (const auto& c : cases) {
        Network n;
        n.columns = {"row", "name", "marginDb12", "marginDb21", "capacityAtRequiredMbps12", "capacityAtRequiredMbps21",
                     "warnings", "error"};
        NetworkLink l{0, "a", false, {}, {"0", "a", "-3", "5", c.cap12, c.cap21, "", c.error}, {}};
        for (const std::string& v : l.values) l.numbers.push_back(parseStrict(v).value_or(NAN));
        n.links.push_back(l);
        SCOPED_TRACE(std::string(c.cap12) + "/" + c.cap21);
        EXPECT_EQ(linkHasRadio(n, n.links[0]), c.radio);
        EXPECT_EQ(networkHasRadios(n), c.radio);
        EXPECT_TRUE(networkHasRadioColumns(n));
        EXPECT_EQ(linkGrade(n, n.links[0]), c.grade);
        // Without the capacity columns: the margin alone.
        Network plain = n;
        plain.columns = {"row", "name", "marginDb12", "marginDb21", "x12", "x21", "warnings", "error"};
        EXPECT_FALSE(linkHasRadio(plain, plain.links[0]) || networkHasRadioColumns(plain));
        EXPECT_EQ(linkGrade(plain, plain.links[0]), *c.error ? LinkGrade::notComputed : LinkGrade::failing);
    }
}

TEST(NetworkOf, RadioRowsAreGradedByCapacity) {
    RadioNetwork s;
    ASSERT_EQ(s.network.links.size(), s.grades.size());
    for (std::size_t k = 0; k < s.grades.size(); ++k) {
        EXPECT_EQ(linkGrade(s.network, s.network.links[k]), s.grades[k]) << k;
        EXPECT_EQ(linkHasRadio(s.network, s.network.links[k]), k < 5) << k;
    }
    EXPECT_TRUE(networkHasRadios(s.network));
    EXPECT_FALSE(networkHasRadios(SampleNetwork().network));
    EXPECT_FALSE(networkHasRadioColumns(SampleNetwork().network));
}

// The rows of the network carry the results' texts and the stations of the
// links file; a row not read has no position.
TEST(NetworkOf, JoinsResultsWithTheStationsByRow) {
    SampleNetwork s;
    ASSERT_EQ(s.network.links.size(), 6u);
    const LinkGrade grades[] = {LinkGrade::good, LinkGrade::marginal, LinkGrade::failing, LinkGrade::marginal,
                                LinkGrade::notComputed, LinkGrade::notComputed};
    for (std::size_t k = 0; k < 6; ++k) {
        const NetworkLink& l = s.network.links[k];
        EXPECT_EQ(l.row, k);
        EXPECT_EQ(l.name, s.input.links[k].name);
        EXPECT_EQ(l.located, k != 5);
        EXPECT_EQ(linkGrade(s.network, l), grades[k]) << k;
        EXPECT_EQ(linkWarned(s.network, l), k == 2) << k;
    }
    EXPECT_EQ(s.network.links[1].station[1].lon, 37.8);
    // Results of a shard, in another order than the links file.
    BatchInput shard = s.input;
    shard.links = {s.input.links[3], s.input.links[1]};
    shard.rows = {3, 1};
    const Network n = networkOf(readBatchResults(s.results), shard);
    EXPECT_TRUE(n.links[1].located && n.links[3].located);
    EXPECT_FALSE(n.links[0].located || n.links[2].located);
    EXPECT_EQ(n.links[3].station[0].lat, 54.9);
}

// OGR's field names are case-insensitive (the KML drivers read the Data
// "name" into the placemark's field "Name").
struct NoCase {
    bool operator()(const std::string& a, const std::string& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
        });
    }
};

// A run held in memory gives, row by row, the network read from its results file.
// Its exports are the bytes of the network read back.
TEST(NetworkOf, RowsInMemoryEqualTheResultsFile) {
    SampleNetwork s;
    EXPECT_EQ(batchResultsColumns(), s.network.columns);
    Network inMemory;
    inMemory.columns = batchResultsColumns();
    for (std::size_t k = 0; k < 6; ++k) {
        const NetworkLink l = networkLinkOf(k, s.input.links[k], s.outcomes[k]);
        inMemory.links.push_back(l);
        const NetworkLink& want = s.network.links[k];
        EXPECT_EQ(l.row, want.row);
        EXPECT_EQ(l.name, want.name);
        EXPECT_EQ(l.values, want.values) << k;
        // The numbers as the file's texts read: the text columns and empty cells NaN.
        ASSERT_EQ(l.numbers.size(), want.numbers.size());
        for (std::size_t c = 0; c < l.numbers.size(); ++c) {
            const std::string& column = s.network.columns[c];
            if (column == "name" || column == "warnings" || column == "error") continue;
            if (std::isnan(want.numbers[c]))
                EXPECT_TRUE(std::isnan(l.numbers[c])) << k << " " << column;
            else
                EXPECT_EQ(l.numbers[c], want.numbers[c]) << k << " " << column;
        }
        EXPECT_EQ(l.located, want.located) << k;
        for (int st = 0; st < 2; ++st) {
            EXPECT_EQ(l.station[st].lat, want.station[st].lat);
            EXPECT_EQ(l.station[st].lon, want.station[st].lon);
            EXPECT_EQ(l.station[st].name, want.station[st].name);
        }
    }
    EXPECT_EQ(networkKml(inMemory, true), networkKml(s.network, true));
    EXPECT_EQ(networkGeoJson(inMemory), networkGeoJson(s.network));
}

struct OgrFeature {
    std::map<std::string, std::string, NoCase> fields;  // set fields as text
    std::map<std::string, double, NoCase> numbers;      // the same as doubles
    std::vector<std::pair<double, double>> points;  // lon, lat
    std::string geometry;                           // OGR's name of the type, "" none
};

// Every feature of the layers of a file whose name (or "kind" field) is `kind`.
std::vector<OgrFeature> ogrFeatures(const std::filesystem::path& file, const std::string& layerName,
                                    const std::string& kind = "") {
    GDALAllRegister();
    std::vector<OgrFeature> out;
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(ds, nullptr) << file;
    if (!ds) return out;
    OGRLayerH layer = layerName.empty() ? GDALDatasetGetLayer(ds, 0) : GDALDatasetGetLayerByName(ds, layerName.c_str());
    EXPECT_NE(layer, nullptr) << layerName;
    if (layer) {
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            OgrFeature feature;
            for (int k = 0; k < OGR_F_GetFieldCount(f); ++k) {
                if (!OGR_F_IsFieldSetAndNotNull(f, k)) continue;
                const std::string name = OGR_Fld_GetNameRef(OGR_F_GetFieldDefnRef(f, k));
                feature.fields[name] = OGR_F_GetFieldAsString(f, k);
                feature.numbers[name] = OGR_F_GetFieldAsDouble(f, k);
            }
            if (OGRGeometryH g = OGR_F_GetGeometryRef(f)) {
                feature.geometry = OGR_G_GetGeometryName(g);
                for (int p = 0; p < OGR_G_GetPointCount(g); ++p)
                    feature.points.emplace_back(OGR_G_GetX(g, p), OGR_G_GetY(g, p));
            }
            OGR_F_Destroy(f);
            if (kind.empty() || feature.fields["kind"] == kind) out.push_back(std::move(feature));
        }
    }
    GDALClose(ds);
    return out;
}

// The network's KMZ, KML and GeoJSON as OGR reads them: every link with every
// column of the results file holding the file's value, its line from station
// 1 to station 2 (none for a row not read), its grade, its mark for warnings
// and (GeoJSON) the stroke of its grade; two points per located link.
void expectFilesInOgr(const Network& network, const std::string& results, const BatchInput& input,
                      const std::vector<std::string>& grades, std::size_t warnedRow) {
    test::TempDir dir;
    const auto kmz = dir.path() / "net.kmz", kml = dir.path() / "net.kml", json = dir.path() / "net.geojson";
    test::writeBytes(kmz, networkKmz(network));
    test::writeBytes(kml, networkKml(network, false));
    test::writeBytes(json, networkGeoJson(network));
    const BatchResultsTable table = readBatchResults(results);
    const struct {
        std::filesystem::path file;
        std::string layer, kind;
        bool typed;  // numbers as numbers, empty values null
    } files[] = {{kmz, "Трассы", "", false}, {kml, "Трассы", "", false}, {json, "", "link", true}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file.string());
        const auto features = ogrFeatures(f.file, f.layer, f.kind);
        ASSERT_EQ(features.size(), table.rows.size());
        ASSERT_EQ(grades.size(), table.rows.size());
        for (std::size_t r = 0; r < features.size(); ++r) {
            const OgrFeature& got = features[r];
            const BatchResultRow& row = table.rows[r];
            for (std::size_t c = 0; c < table.columns.size(); ++c) {
                const std::string& column = table.columns[c];
                const std::string& want = row.text[c];
                SCOPED_TRACE(column + " of row " + std::to_string(r));
                const bool text = column == "name" || column == "warnings" || column == "error" ||
                                  column.starts_with("modeAtRequired");
                if (f.typed && !text && want.empty()) {
                    EXPECT_EQ(got.fields.count(column), 0u);
                } else if (f.typed && !text) {
                    ASSERT_EQ(got.numbers.count(column), 1u);
                    EXPECT_EQ(got.numbers.at(column), row.number[c]);
                } else {
                    const auto it = got.fields.find(column);
                    EXPECT_EQ(it == got.fields.end() ? std::string() : it->second, want);
                }
            }
            EXPECT_EQ(got.fields.count("grade") ? got.fields.at("grade") : "", grades[r]) << r;
            EXPECT_EQ(got.numbers.count("warned") ? got.numbers.at("warned") : -1, r == warnedRow ? 1 : 0);
            if (f.typed) {
                const LinkGradeStyle& style = linkGradeStyle(linkGrade(network, network.links[r]));
                char colour[8];
                std::snprintf(colour, sizeof colour, "#%02x%02x%02x", style.r, style.g, style.b);
                EXPECT_EQ(got.fields.count("stroke") ? got.fields.at("stroke") : "", colour) << r;
            }
            if (!network.links[r].located) {
                EXPECT_TRUE(got.points.empty());
                continue;
            }
            EXPECT_EQ(got.geometry, "LINESTRING");
            const auto& id = input.links[r].id;
            ASSERT_EQ(got.points.size(), 2u);
            EXPECT_EQ(got.points[0], std::make_pair(id.station[1].lon, id.station[1].lat));
            EXPECT_EQ(got.points[1], std::make_pair(id.station[2].lon, id.station[2].lat));
        }
    }
    // The stations: two points per located link.
    const auto located = static_cast<std::size_t>(std::count_if(
        network.links.begin(), network.links.end(), [](const NetworkLink& l) { return l.located; }));
    EXPECT_EQ(ogrFeatures(kmz, "Станции").size(), 2 * located);
    const auto stations = ogrFeatures(json, "", "station");
    ASSERT_EQ(stations.size(), 2 * located);
    EXPECT_EQ(stations[0].geometry, "POINT");
    EXPECT_EQ(stations[0].fields.at("name"), network.links[0].name + " (1)");
}

TEST(NetworkFiles, OpenInOgrWithEveryLinkAndItsValues) {
    SampleNetwork s;
    EXPECT_EQ(s.network.links[0].name, "Альфа-Бета");
    expectFilesInOgr(s.network, s.results, s.input,
                     {"good", "marginal", "failing", "marginal", "notComputed", "notComputed"}, 2);
}

// With radios: the capacity classes beside the margin grades, the modes'
// names as text.
TEST(NetworkFiles, RadioNetworkOpensInOgrWithItsCapacityGrades) {
    RadioNetwork s;
    expectFilesInOgr(s.network, s.results, s.input,
                     {"capacityMedium", "capacityHigh", "capacityLow", "noMode", "capacityLow", "good", "notComputed"},
                     4);
}

// The legend (KML description, styles, legend.png) has the capacity classes
// exactly when a row has a radio; the picture draws a line in each grade's
// colour, in the order of the legend.
TEST(NetworkFiles, LegendHasTheCapacityClassesOnlyWithRadios) {
    const Network plain = SampleNetwork().network;
    Network radioColumnsOnly = RadioNetwork().network;  // the columns, no row with a radio
    radioColumnsOnly.links = {radioColumnsOnly.links[5], radioColumnsOnly.links[6]};
    const Network radios = RadioNetwork().network;
    const struct {
        const Network& network;
        bool capacity;
    } cases[] = {{plain, false}, {radioColumnsOnly, false}, {radios, true}};
    gdalInit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        const std::string kml = networkKml(c.network, true);
        for (const LinkGradeStyle& g : linkGradeStyles(true)) {
            const bool shown = c.capacity || g.grade < LinkGrade::noMode;
            EXPECT_EQ(kml.find("<Style id=\"" + std::string(g.id) + "\">") != std::string::npos, shown) << g.id;
            EXPECT_EQ(kml.find(g.caption) != std::string::npos, shown) << g.id;
        }
        // legend.png inside the KMZ: one row of 20 pixels per grade, its line at x 6..35.
        const std::string png = networkLegendPng(c.capacity);
        const std::string name = "/vsimem/legend-test.png";
        VSIFCloseL(VSIFileFromMemBuffer(name.c_str(), reinterpret_cast<GByte*>(const_cast<char*>(png.data())),
                                        png.size(), FALSE));
        GDALDatasetH ds = GDALOpen(name.c_str(), GA_ReadOnly);
        ASSERT_NE(ds, nullptr);
        const auto grades = linkGradeStyles(c.capacity);
        EXPECT_EQ(GDALGetRasterYSize(ds), 20 * int(grades.size()) + 8);
        for (std::size_t k = 0; k < grades.size(); ++k) {
            std::uint8_t rgb[3];
            for (int band = 0; band < 3; ++band)
                ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, band + 1), GF_Read, 20, 4 + int(k) * 20 + 10, 1, 1,
                                       &rgb[band], 1, 1, GDT_Byte, 0, 0),
                          CE_None);
            EXPECT_EQ(rgb[0], grades[k].r) << grades[k].id;
            EXPECT_EQ(rgb[1], grades[k].g) << grades[k].id;
            EXPECT_EQ(rgb[2], grades[k].b) << grades[k].id;
        }
        GDALClose(ds);
        VSIUnlink(name.c_str());
    }
}

// The KML is well-formed and each element sits where KML 2.2 puts it: the
// children known and in the schema's order.
TEST(NetworkFiles, KmlFollowsTheKml22Structure) {
    SampleNetwork s;
    // Allowed children of each element, in the order the schema asks for.
    const std::map<std::string, std::vector<std::string>> order = {
        {"kml", {"Document"}},
        {"Document", {"name", "description", "Style", "Folder", "ScreenOverlay"}},
        {"Style", {"LineStyle"}},
        {"LineStyle", {"color", "width"}},
        {"Folder", {"name", "Placemark"}},
        {"Placemark", {"name", "styleUrl", "ExtendedData", "LineString", "Point"}},
        {"ExtendedData", {"Data"}},
        {"Data", {"value"}},
        {"LineString", {"tessellate", "coordinates"}},
        {"Point", {"coordinates"}},
        {"ScreenOverlay", {"name", "Icon", "overlayXY", "screenXY", "size"}},
        {"Icon", {"href"}},
    };
    for (bool legend : {false, true}) {
        const std::string kml = networkKml(s.network, legend);
        CPLXMLNode* root = CPLParseXMLString(kml.c_str());
        ASSERT_NE(root, nullptr) << "not well-formed";
        const CPLXMLNode* top = CPLGetXMLNode(root, "=kml");
        ASSERT_NE(top, nullptr);
        EXPECT_STREQ(CPLGetXMLValue(top, "xmlns", ""), "http://www.opengis.net/kml/2.2");
        std::size_t placemarks = 0, overlays = 0, styles = 0;
        std::vector<const CPLXMLNode*> stack = {top};
        while (!stack.empty()) {
            const CPLXMLNode* node = stack.back();
            stack.pop_back();
            const std::string name = node->pszValue;
            placemarks += name == "Placemark";
            overlays += name == "ScreenOverlay";
            styles += name == "Style";
            const auto allowed = order.find(name);
            std::size_t at = 0;
            for (const CPLXMLNode* c = node->psChild; c; c = c->psNext) {
                if (c->eType != CXT_Element) continue;
                if (allowed == order.end()) {
                    ADD_FAILURE() << "<" << c->pszValue << "> inside <" << name << ">, which holds text only";
                    continue;
                }
                const auto& list = allowed->second;
                std::size_t k = at;
                while (k < list.size() && list[k] != c->pszValue) ++k;
                EXPECT_LT(k, list.size()) << "<" << c->pszValue << "> inside <" << name << "> out of place";
                if (k < list.size()) at = k;
                stack.push_back(c);
            }
        }
        EXPECT_EQ(placemarks, 6u + 10u);
        EXPECT_EQ(overlays, legend ? 1u : 0u);
        EXPECT_EQ(styles, 2 * linkGradeStyles().size());
        CPLDestroyXMLNode(root);
    }
    // With radios: every grade's styles, both of them.
    CPLXMLNode* root = CPLParseXMLString(networkKml(RadioNetwork().network, true).c_str());
    ASSERT_NE(root, nullptr) << "not well-formed";
    std::size_t styles = 0;
    for (const CPLXMLNode* c = CPLGetXMLNode(root, "=kml.Document")->psChild; c; c = c->psNext)
        styles += c->eType == CXT_Element && std::string(c->pszValue) == "Style";
    EXPECT_EQ(styles, 2 * linkGradeStyles(true).size());
    CPLDestroyXMLNode(root);
}

// Names with control characters, invalid UTF-8 or line ends still give a
// KML that reads: the bad bytes become U+FFFD, the rest as it was.
TEST(NetworkFiles, NamesOfAnyBytesGiveReadableKml) {
    const struct {
        std::string name, reads;
    } cases[] = {
        {"a\x01" "b", "a\xEF\xBF\xBD" "b"},
        {"\xFFz", "\xEF\xBF\xBDz"},
        {"two\r\nlines", "two\r\nlines"},
        {"tab\there", "tab\there"},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        Network n;
        n.columns = {"row", "name", "warnings", "error"};
        NetworkLink l;
        l.name = c.name;
        l.values = {"0", c.name, "", ""};
        l.located = true;
        l.station = {NetworkStation{"", 55, 37}, NetworkStation{"", 55.1, 37.1}};
        n.links.push_back(l);
        const auto file = dir.path() / "n.kml";
        test::writeBytes(file, networkKml(n, false));
        const auto features = ogrFeatures(file, "Трассы");
        ASSERT_EQ(features.size(), 1u) << c.name;
        EXPECT_EQ(features[0].fields.at("name"), c.reads);
        EXPECT_EQ(ogrFeatures(file, "Станции").size(), 2u);
    }
}

// A refused row is drawn in the grey of links not computed; one with
// warnings in the thick line of its grade.
TEST(NetworkFiles, RefusedAndWarnedRowsAreMarked) {
    SampleNetwork s;
    const std::string kml = networkKml(s.network, false);
    const auto placemark = [&kml](const std::string& name) {
        const std::size_t at = kml.find("<name>" + name + "</name>");
        return at == std::string::npos ? std::string() : kml.substr(at, kml.find("</Placemark>", at) - at);
    };
    EXPECT_NE(placemark("E").find("<styleUrl>#notComputed</styleUrl>"), std::string::npos);
    EXPECT_NE(placemark("E").find("100.5"), std::string::npos);
    EXPECT_NE(placemark("C").find("<styleUrl>#failingWarned</styleUrl>"), std::string::npos);
    EXPECT_NE(placemark("missing.dat").find("<styleUrl>#notComputed</styleUrl>"), std::string::npos);
    EXPECT_EQ(placemark("missing.dat").find("<LineString>"), std::string::npos);
    EXPECT_NE(kml.find("<color>ff969696</color>"), std::string::npos) << "grey, aabbggrr";
    const std::string json = networkGeoJson(s.network);
    EXPECT_NE(json.find("\"grade\":\"notComputed\",\"warned\":false,\"stroke\":\"#969696\""), std::string::npos);
    EXPECT_NE(json.find("\"grade\":\"failing\",\"warned\":true,\"stroke\":\"#d7191c\",\"stroke-width\":6"),
              std::string::npos);
    EXPECT_NE(json.find("\"type\":\"Feature\",\"geometry\":null"), std::string::npos);
}

// Equal networks give equal bytes; a changed value changes them.
TEST(NetworkFiles, EqualInputsGiveEqualBytes) {
    const SampleNetwork a, b;
    EXPECT_EQ(networkKmz(a.network), networkKmz(b.network));
    EXPECT_EQ(networkKml(a.network, true), networkKml(b.network, true));
    EXPECT_EQ(networkGeoJson(a.network), networkGeoJson(b.network));
    EXPECT_EQ(networkLegendPng(), networkLegendPng());
    SampleNetwork c;
    c.network.links[0].values[c.network.links[0].values.size() - 2] = "x";
    EXPECT_NE(networkKmz(a.network), networkKmz(c.network));
    EXPECT_NE(networkGeoJson(a.network), networkGeoJson(c.network));
}

}  // namespace
}  // namespace lks

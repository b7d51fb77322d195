// lks-calc batch and coverage as processes over a small made-up GeoData
// folder: rows equal to lks-calc link, refused rows, shards, exit status 2.
#include <gtest/gtest.h>
#include <gdal.h>
#include <ogr_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/numbers.hpp"
#include "cli_run.hpp"
#include "link/synthetic_geodata.hpp"

#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;

using Result = lks::testcli::CalcResult;
// The exit status of a run that wrote every row but refused some.
constexpr int kRefused = 3;
Result run(const std::string& args) { return lks::testcli::runCalc(args); }

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void writeFile(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

// Fields of one CSV line (no quoted commas in these tests except the error).
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) out.emplace_back();
        else if (c != '\r') out.back() += c;
    }
    return out;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> v;
    std::stringstream ss(text);
    std::string l;
    while (std::getline(ss, l)) v.push_back(l);
    return v;
}

// The lines of a results file, its header first, each without its last
// column batchInput (the input the rows are of, the same on every row);
// that cell in `fingerprint` when asked for.
std::vector<std::string> results(const fs::path& p, std::string* fingerprint = nullptr) {
    std::vector<std::string> v;
    for (const std::string& l : lines(readFile(p))) {
        // A record goes on while a quoted field is open (a name over two lines).
        if (!v.empty() && std::count(v.back().begin(), v.back().end(), '"') % 2 == 1) v.back() += "\n" + l;
        else v.push_back(l);
    }
    EXPECT_FALSE(v.empty());
    if (v.empty()) return v;
    EXPECT_EQ(v[0].rfind("row,name,", 0), 0u) << "the header is the first line: " << v[0];
    std::string input;
    for (std::size_t k = 0; k < v.size(); ++k) {
        std::string& line = v[k];
        const bool cr = !line.empty() && line.back() == '\r';
        if (cr) line.pop_back();
        const std::size_t comma = line.rfind(',');
        if (comma == std::string::npos) {
            ADD_FAILURE() << line;
            continue;
        }
        const std::string last = line.substr(comma + 1);
        if (k == 0) EXPECT_EQ(last, "batchInput");
        else if (input.empty()) input = last;
        else EXPECT_EQ(last, input) << "row " << k;
        line.resize(comma);
        if (cr) line += '\r';
    }
    if (fingerprint) *fingerprint = input;
    return v;
}

// The elements of the array "key": [...] in a JSON text, as written.
std::vector<std::string> jsonArray(const std::string& json, const std::string& key) {
    const std::size_t at = json.find("\"" + key + "\":[");
    if (at == std::string::npos) return {};
    const std::size_t start = at + key.size() + 4, end = json.find(']', start);
    std::vector<std::string> out(1);
    for (char c : json.substr(start, end - start)) {
        if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

// The number after "key": in the JSON of lks-calc link, within the object
// `linkResults`; for per-direction values key is e.g. "marginDb" and dir "12".
double jsonNumber(const std::string& json, const std::string& key, const std::string& dir = "") {
    const std::size_t base = json.find("\"linkResults\"");
    std::size_t at = json.find("\"" + key + "\":", base);
    if (at == std::string::npos) return NAN;
    at += key.size() + 3;
    if (!dir.empty()) at = json.find("\"" + dir + "\":", at) + dir.size() + 3;
    return std::stod(json.substr(at, 40));
}

class BatchCli : public ::testing::Test {
protected:
    void SetUp() override {
        lks::testgeo::writeItuMaps(geo);
        lks::testgeo::writeTiles(geo);
        work = geo.root() / "work dir";
        fs::create_directories(work);
        for (const char* p : {"МВ", "СМВ"})
            ASSERT_EQ(run(std::string("preset ") + p + " -o " + q(work / (std::string(p) + ".dat"))).status, 0);
        // A link over the made-up tiles, as a file and as columns.
        ASSERT_EQ(run("preset ДМВ -o " + q(work / "t.dat")).status, 0);
        csv = work / "links.csv";
        writeFile(csv,
                  "name,dat,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
                  "availability,polarization,season,zoom\r\n"
                  "mv,МВ.dat,,,,,,,,,,,,,,,,,,\r\n"
                  "tiles,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\r\n"
                  "too high,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,100.5,V,0,10\r\n"
                  "smv,СМВ.dat,,,,,,,,,,,,,,,,,,\r\n"
                  "tiles winter,,55.45,37.7,55.62,38.2,15,15,20,20,25,25,40,40,-80,-80,99.9,H,1,\r\n");
    }
    // An initial-data file of the preset ДМВ with lines 2 to 19 replaced:
    // zoom, lat1, lon1, lat2, lon2, then per field station 1 and 2, season,
    // availability, polarization; no obstacles.
    void writeDat(const fs::path& path, const std::vector<double>& v, const std::string& pol) {
        auto text = lines(readFile(work / "t.dat"));
        ASSERT_EQ(text.size(), 69u);
        for (std::size_t k = 0; k < v.size(); ++k) text[1 + k] = lks::formatDatNumber(v[k]) + "\r";
        text[1] = std::to_string(static_cast<int>(v[0])) + "\r";   // zoom and season are integers
        text[16] = std::to_string(static_cast<int>(v[15])) + "\r";
        text[18] = pol + "\r";
        for (int k = 19; k < 59; ++k) text[k] = lks::formatDatNumber(0) + "\r";
        std::string joined;
        for (const auto& l : text) joined += l + "\n";
        writeFile(path, joined);
    }
    std::string batch(const std::string& extra) {
        return "batch " + q(csv) + " --geodata " + q(geo.root()) + " " + extra;
    }
    lks::testtiles::GeoDataDir geo;
    fs::path work, csv;
};

TEST_F(BatchCli, RowsEqualLinkAndShardsMergeToTheWhole) {
    const fs::path all = work / "all.csv";
    ASSERT_EQ(run(batch("-o " + q(all) + " --jobs 2")).status, kRefused);
    std::string fingerprint;
    const auto rows = results(all, &fingerprint);
    ASSERT_EQ(rows.size(), 6u);
    const auto header = fields(rows[0]);
    EXPECT_EQ(header.back(), "error");
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;

    // The refused row carries its message; the others have none.
    const auto refused = fields(rows[3]);
    EXPECT_EQ(refused[col["name"]], "too high");
    EXPECT_NE(refused.back().find("100.5"), std::string::npos) << refused.back();
    EXPECT_EQ(refused[col["marginDb12"]], "");
    for (int r : {1, 2, 4, 5}) EXPECT_EQ(fields(rows[r]).back(), "") << rows[r];

    // The file rows and the column rows equal lks-calc link of the same link;
    // the column rows are given to lks-calc link as initial-data files with their values.
    writeDat(work / "tiles.dat", {10, 55.52, 37.61, 55.6, 37.95, 8, 8.2, 27, 27, 30, 35, 38, 38, -85, -86, 0, 99.99}, "V");
    writeDat(work / "winter.dat", {10, 55.45, 37.7, 55.62, 38.2, 15, 15, 20, 20, 25, 25, 40, 40, -80, -80, 1, 99.9}, "H");
    struct Case {
        int row;
        fs::path dat;
    };
    const Case cases[] = {{1, work / "МВ.dat"}, {4, work / "СМВ.dat"}, {2, work / "tiles.dat"}, {5, work / "winter.dat"}};
    for (const Case& c : cases) {
        const Result link = run("link " + q(c.dat) + " --geodata " + q(geo.root()));
        ASSERT_EQ(link.status, 0) << link.out;
        const auto f = fields(rows[c.row]);
        SCOPED_TRACE(c.row);
        for (const char* key : {"pathLengthKm", "elevationDeg", "potential12", "potential21"})
            EXPECT_EQ(std::stod(f[col[key]]), jsonNumber(link.out, key)) << key;
        for (const char* key : {"azimuthDeg", "overlapPct", "overlapDistKm", "freeSpaceLossDb", "diffractionLossDb",
                                "diffractionWithVegDb", "vegetationLossDb", "fadingDb", "atmosphereDb", "totalLossDb",
                                "marginDb", "rssiDbm"})
            for (const char* dir : {"12", "21"})
                EXPECT_EQ(std::stod(f[col[std::string(key) + dir]]), jsonNumber(link.out, key, dir)) << key << dir;
        // The achieved availability, its bound flag and the outage it leaves, as link writes them.
        const auto pct = jsonArray(link.out, "achievedAvailabilityPct");
        const auto limited = jsonArray(link.out, "achievedAvailabilityLimited");
        const auto outage = jsonArray(link.out, "outageMinutesPerYear");
        ASSERT_EQ(pct.size(), 2u);
        ASSERT_EQ(limited.size(), 2u);
        ASSERT_EQ(outage.size(), 2u);
        for (int d = 0; d < 2; ++d) {
            const std::string dir = d == 0 ? "12" : "21";
            EXPECT_EQ(std::stod(f[col["achievedAvailabilityPct" + dir]]), std::stod(pct[d])) << dir;
            EXPECT_EQ(f[col["achievedAvailabilityLimited" + dir]], limited[d] == "true" ? "1" : "0") << dir;
            EXPECT_EQ(std::stod(f[col["outageMinutesPerYear" + dir]]), std::stod(outage[d])) << dir;
        }
    }

    // Two shards and three shards, concatenated and ordered by row, are the whole.
    for (int n : {2, 3}) {
        std::vector<std::string> merged;
        for (int i = 0; i < n; ++i) {
            const fs::path part = work / ("part" + std::to_string(i) + ".csv");
            // Row 2 ("too high") is refused.
            ASSERT_EQ(run(batch("-o " + q(part) + " --shard " + std::to_string(i) + "/" + std::to_string(n))).status,
                      2 % n == i ? kRefused : 0);
            std::string partFingerprint;
            const auto p = results(part, &partFingerprint);
            EXPECT_EQ(partFingerprint, fingerprint);
            ASSERT_EQ(p[0], rows[0]);
            merged.insert(merged.end(), p.begin() + 1, p.end());
        }
        std::sort(merged.begin(), merged.end(),
                  [](const std::string& a, const std::string& b) { return std::stoi(a) < std::stoi(b); });
        EXPECT_EQ(merged, std::vector<std::string>(rows.begin() + 1, rows.end())) << n;
    }
}

// The links of the layer `layer` (empty: the first) of a vector file, those
// whose "kind" is `kind` when given: each field as text by name, and the
// points of the geometry (longitude, latitude).
struct MapFeature {
    std::map<std::string, std::string> fields;
    std::map<std::string, double> numbers;  // the fields as doubles
    std::vector<std::pair<double, double>> points;
};
std::vector<MapFeature> mapFeatures(const fs::path& file, const std::string& layerName, const std::string& kind = "") {
    GDALAllRegister();
    std::vector<MapFeature> out;
    GDALDatasetH ds = GDALOpenEx(file.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    EXPECT_NE(ds, nullptr) << file;
    if (!ds) return out;
    OGRLayerH layer = layerName.empty() ? GDALDatasetGetLayer(ds, 0) : GDALDatasetGetLayerByName(ds, layerName.c_str());
    EXPECT_NE(layer, nullptr) << layerName;
    while (OGRFeatureH f = layer ? OGR_L_GetNextFeature(layer) : nullptr) {
        MapFeature m;
        for (int k = 0; k < OGR_F_GetFieldCount(f); ++k)
            if (OGR_F_IsFieldSetAndNotNull(f, k)) {
                const std::string name = OGR_Fld_GetNameRef(OGR_F_GetFieldDefnRef(f, k));
                m.fields[name] = OGR_F_GetFieldAsString(f, k);
                m.numbers[name] = OGR_F_GetFieldAsDouble(f, k);
            }
        if (OGRGeometryH g = OGR_F_GetGeometryRef(f))
            for (int p = 0; p < OGR_G_GetPointCount(g); ++p) m.points.emplace_back(OGR_G_GetX(g, p), OGR_G_GetY(g, p));
        OGR_F_Destroy(f);
        if (kind.empty() || m.fields["kind"] == kind) out.push_back(std::move(m));
    }
    GDALClose(ds);
    return out;
}

// --kml and --geojson: every row of the results as a link on the map with
// the results' values, the refused row marked, written with the results;
// equal runs give equal files.
TEST_F(BatchCli, NetworkFilesHoldEveryRowOfTheResults) {
    const fs::path all = work / "all.csv", kmz = work / "net.kmz", kml = work / "net.kml", json = work / "net.geojson";
    ASSERT_EQ(run(batch("-o " + q(all) + " --kml " + q(kmz) + " --geojson " + q(json))).status, kRefused);
    const std::string kmzBytes = readFile(kmz), jsonBytes = readFile(json), csvBytes = readFile(all);
    ASSERT_EQ(run(batch("-o " + q(all) + " --kml " + q(kml) + " --jobs 1")).status, kRefused);
    EXPECT_EQ(readFile(all), csvBytes);
    EXPECT_EQ(readFile(kml).rfind("<?xml", 0), 0u) << "plain KML for a name without .kmz";
    ASSERT_EQ(run(batch("-o " + q(all) + " --kml " + q(kmz) + " --geojson " + q(json) + " --jobs 3")).status, kRefused);
    EXPECT_EQ(readFile(kmz), kmzBytes);
    EXPECT_EQ(readFile(json), jsonBytes);

    const auto rows = results(all);
    const auto header = fields(rows[0]);
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;
    const struct {
        fs::path file;
        std::string layer, kind, name;
    } files[] = {{kmz, "Трассы", "", "Name"}, {kml, "Трассы", "", "Name"}, {json, "", "link", "name"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file.filename().string());
        const auto links = mapFeatures(f.file, f.layer, f.kind);
        ASSERT_EQ(links.size(), rows.size() - 1);
        for (std::size_t r = 0; r < links.size(); ++r) {
            const auto row = fields(rows[r + 1]);
            const auto& got = links[r].fields;
            EXPECT_EQ(got.at(f.name), row[col["name"]]);
            for (const char* key : {"marginDb12", "marginDb21", "achievedAvailabilityPct12", "pathLengthKm"}) {
                if (row[col[key]].empty()) {
                    EXPECT_TRUE(!got.count(key) || got.at(key).empty()) << key;
                    continue;
                }
                ASSERT_EQ(got.count(key), 1u) << key;
                EXPECT_EQ(links[r].numbers.at(key), std::stod(row[col[key]])) << key << " of " << row[col["name"]];
            }
            const bool refused = row[col["name"]] == "too high";
            EXPECT_EQ(got.at("grade") == "notComputed", refused) << row[col["name"]];
            ASSERT_EQ(links[r].points.size(), 2u) << "every row of this file was read";
        }
        // The column row "tiles" from station 1 to station 2.
        EXPECT_EQ(links[1].points[0], std::make_pair(37.61, 55.52));
        EXPECT_EQ(links[1].points[1], std::make_pair(37.95, 55.6));
    }
    // No network from a merge, which has no stations.
    EXPECT_EQ(run("batch --merge " + q(all) + " -o " + q(work / "m.csv") + " --kml " + q(work / "m.kmz")).status, 2);
    EXPECT_FALSE(fs::exists(work / "m.csv"));
}

// What a command prints on stdout; "" when it cannot run.
std::string outputOf(const std::string& command) {
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        for (std::size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// A results file opens as a table in the readers people use: Python's csv
// module and GDAL's CSV driver (QGIS) take its first line as the header and
// every link as a row, the input in the last column, the same on each.
TEST_F(BatchCli, ResultsOpenInCsvReaders) {
    const fs::path all = work / "all.csv";
    ASSERT_EQ(run(batch("-o " + q(all))).status, kRefused);
    std::string input;
    const auto rows = results(all, &input);
    ASSERT_EQ(rows.size(), 6u);
    const std::size_t columns = fields(rows[0]).size() + 1;  // with batchInput

    if (outputOf("command -v python3").empty()) {
        std::cout << "[  SKIPPED ] no python3: Python's csv module not tried\n";
    } else {
        const std::string script =
            "import csv, sys\n"
            "rows = list(csv.DictReader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
            "print(len(rows), len(rows[0]), list(rows[0])[0], list(rows[0])[-1], rows[2]['name'],"
            " len({r['batchInput'] for r in rows}), rows[0]['batchInput'], sep='|')\n";
        writeFile(work / "read.py", script);
        EXPECT_EQ(outputOf("python3 " + q(work / "read.py") + " " + q(all)),
                  "5|" + std::to_string(columns) + "|row|batchInput|too high|1|" + input + "\n");
    }

    GDALAllRegister();
    GDALDatasetH ds = GDALOpenEx(all.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    ASSERT_NE(ds, nullptr);
    OGRLayerH layer = GDALDatasetGetLayer(ds, 0);
    ASSERT_NE(layer, nullptr);
    OGRFeatureDefnH defn = OGR_L_GetLayerDefn(layer);
    EXPECT_EQ(OGR_L_GetFeatureCount(layer, TRUE), 5);
    ASSERT_EQ(OGR_FD_GetFieldCount(defn), static_cast<int>(columns));
    EXPECT_STREQ(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, 0)), "row");
    EXPECT_STREQ(OGR_Fld_GetNameRef(OGR_FD_GetFieldDefn(defn, static_cast<int>(columns) - 1)), "batchInput");
    OGR_L_ResetReading(layer);
    int index = 0;
    while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
        EXPECT_EQ(std::string(OGR_F_GetFieldAsString(f, 0)), std::to_string(index++));
        EXPECT_EQ(std::string(OGR_F_GetFieldAsString(f, static_cast<int>(columns) - 1)), input);
        OGR_F_Destroy(f);
    }
    EXPECT_EQ(index, 5);
    GDALClose(ds);
}

// Every good row is written, the refused ones named on stderr by their lines
// in the links file (the first 20, then a count), and the run exits with 3;
// a run refusing none exits with 0.
TEST_F(BatchCli, RefusedRowsExitWith3AndAreNamedByLine) {
    std::string links = "name,dat,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,"
                        "sens2,availability,polarization,season,zoom\r\n"
                        "tiles,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\r\n"
                        "\"two\nlines\",,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,100.5,V,0,10\r\n"
                        "extra,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10,1\r\n";
    for (int k = 0; k < 22; ++k) links += "gone" + std::to_string(k) + ",none.dat,,,,,,,,,,,,,,,,,,\r\n";
    writeFile(work / "many.csv", links);
    const fs::path out = work / "many-out.csv";
    const Result r = lks::testcli::runCalc("batch " + q(work / "many.csv") + " --geodata " + q(geo.root()) + " -o " +
                                               q(out),
                                           lks::testcli::Stderr::merge);
    EXPECT_EQ(r.status, kRefused) << r.out;
    EXPECT_EQ(results(out).size(), 26u) << "every row written";
    EXPECT_EQ(fields(results(out)[1]).back(), "");
    EXPECT_NE(r.out.find("lks-calc: строки 3–4: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lks-calc: строка 5: 21 поле, в заголовке 20\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lks-calc: строка 6: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("lks-calc: строка 23: "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("строка 24:"), std::string::npos) << "only the first 20: " << r.out;
    EXPECT_NE(r.out.find("lks-calc: and 4 more refused rows"), std::string::npos) << r.out;

    writeFile(work / "good.csv", links.substr(0, links.find("\"two")));
    EXPECT_EQ(run("batch " + q(work / "good.csv") + " --geodata " + q(geo.root()) + " -o " + q(out)).status, 0);
}

// The links as a spreadsheet in a European locale saves them (semicolons,
// decimal commas) give the same results rows.
TEST_F(BatchCli, SemicolonLinksGiveTheSameRows) {
    const fs::path all = work / "all.csv", semi = work / "semi-out.csv";
    ASSERT_EQ(run(batch("-o " + q(all))).status, kRefused);
    std::string european;
    for (const std::string& line : lines(readFile(csv))) {
        std::string row;
        for (std::string cell : fields(line)) {
            if (lks::parseStrict(cell) && cell.find('.') != std::string::npos) cell[cell.find('.')] = ',';
            row += (row.empty() ? "" : ";") + cell;
        }
        european += row + "\r\n";
    }
    ASSERT_NE(european.find(";55,52;37,61;"), std::string::npos) << european;
    writeFile(work / "semi.csv", european);
    ASSERT_EQ(run("batch " + q(work / "semi.csv") + " --geodata " + q(geo.root()) + " -o " + q(semi)).status, kRefused);
    EXPECT_EQ(results(semi), results(all)) << "results comma-separated, numbers with points";
}

TEST_F(BatchCli, BadInputExitsWithStatus2AndWritesNothing) {
    const fs::path out = work / "out.csv";
    writeFile(work / "bad.csv", "name,lat1\nx,1\n");
    const std::string cases[] = {
        batch("-o " + q(out) + " --shard 2/2"),
        batch("-o " + q(out) + " --shard 1"),
        batch("-o " + q(out) + " --shard 1.0/3"),
        batch("-o " + q(out) + " --shard 1/3.0"),
        batch("-o " + q(out) + " --shard +1/3"),
        batch("-o " + q(out) + " --shard 1e0/3"),
        batch("-o " + q(out) + " --shard 0x1/3"),
        batch("-o " + q(out) + " --jobs 0"),
        batch("-o " + q(work / "no" / "out.csv")),
        batch(""),
        "batch " + q(work / "missing.csv") + " --geodata " + q(geo.root()) + " -o " + q(out),
        "batch " + q(work / "bad.csv") + " --geodata " + q(geo.root()) + " -o " + q(out),
        "batch " + q(csv) + " --geodata " + q(work) + " -o " + q(out),  // no ITU maps there
    };
    for (const auto& c : cases) EXPECT_EQ(run(c).status, 2) << c;
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BatchCli, CoverageWritesGeoTiffAndKmzOrRefuses) {
    // Station 1 of a link over the made-up tiles.
    const fs::path dat = work / "МВ.dat";
    const fs::path tif = work / "c.tif", kmz = work / "c.kmz";
    // Move the preset's station 1 onto the tiles by rewriting its lines 3 and 4.
    auto text = lines(readFile(dat));
    ASSERT_GE(text.size(), 6u);
    text[2] = lks::formatDatNumber(55.55) + "\r";
    text[3] = lks::formatDatNumber(37.7) + "\r";
    std::string joined;
    for (const auto& l : text) joined += l + "\n";
    writeFile(work / "c.dat", joined);
    const std::string base = "coverage " + q(work / "c.dat") + " --geodata " + q(geo.root());
    const Result ok = run(base + " --station 1 --radius-km 2 --resolution-arcsec 6 -o " + q(tif) + " --kmz " + q(kmz));
    ASSERT_EQ(ok.status, 0);
    EXPECT_NE(ok.out.find("\"pixelsInCircle\":"), std::string::npos);
    EXPECT_TRUE(fs::file_size(tif) > 100);
    EXPECT_TRUE(fs::file_size(kmz) > 100);
    const std::string cases[] = {
        base + " --station 3 -o " + q(tif),
        base + " -o " + q(tif),
        base + " --station 1",
        base + " --station 1 --radius-km 0 -o " + q(tif),
        base + " --station 1 --radius-km 1000 -o " + q(tif),
        base + " --station 1 --resolution-arcsec 0 -o " + q(tif),
        base + " --station 1 -o " + q(work / "no" / "c.tif"),
        "coverage " + q(work / "missing.dat") + " --geodata " + q(geo.root()) + " --station 1 -o " + q(tif),
        "coverage " + q(work / "c.dat") + " --geodata " + q(work) + " --station 1 -o " + q(tif),
    };
    const auto before = readFile(tif);
    for (const auto& c : cases) EXPECT_EQ(run(c).status, 2) << c;
    EXPECT_EQ(readFile(tif), before);
}

// A circle reaching tiles without archives: the coverage is computed, and the
// missing tiles are named in the GeoTIFF's metadata and, with the texts of
// the link's warnings, in the summary's "warnings".
TEST_F(BatchCli, CoverageNamesMissingTiles) {
    fs::remove(geo.root() / "LCV" / "N55E038.lcv.zip");
    auto text = lines(readFile(work / "МВ.dat"));
    const struct {
        const char* name;
        double lat, lon, radiusKm;
        const char* terrain;    // LKS_MISSING_TILES, nullptr: none
        const char* landCover;  // LKS_MISSING_LANDCOVER_TILES
    } cases[] = {
        {"inside the tiles", 55.55, 37.7, 2, nullptr, nullptr},
        {"north of the tiles", 55.95, 37.7, 12, "N56E037", "N56E037"},
        {"land cover missing", 55.5, 37.97, 3, nullptr, "N55E038"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        text[2] = lks::formatDatNumber(c.lat) + "\r";
        text[3] = lks::formatDatNumber(c.lon) + "\r";
        std::string joined;
        for (const auto& l : text) joined += l + "\n";
        writeFile(work / "m.dat", joined);
        const fs::path tif = work / "m.tif";
        const Result r = run("coverage " + q(work / "m.dat") + " --geodata " + q(geo.root()) +
                             " --station 1 --resolution-arcsec 30 --radius-km " + lks::formatGeneral(c.radiusKm) +
                             " -o " + q(tif));
        ASSERT_EQ(r.status, 0);
        // GDAL keeps its metadata items as XML in a TIFF tag of its own.
        const std::string bytes = readFile(tif);
        const auto item = [&](const char* name) -> std::string {
            const std::string open = std::string("<Item name=\"") + name + "\">";
            const std::size_t at = bytes.find(open);
            if (at == std::string::npos) return "-";
            return bytes.substr(at + open.size(), bytes.find('<', at + open.size()) - at - open.size());
        };
        EXPECT_EQ(item("LKS_MISSING_TILES"), c.terrain ? c.terrain : "-");
        EXPECT_EQ(item("LKS_MISSING_LANDCOVER_TILES"), c.landCover ? c.landCover : "-");
        std::string warnings = "\"warnings\":[";
        if (c.terrain)
            warnings += std::string("\"Нет архивов рельефа SRTM3 для листов: ") + c.terrain +
                        "; высоты этих листов приняты равными 0 м (уровень моря).\"";
        if (c.terrain && c.landCover) warnings += ",";
        if (c.landCover)
            warnings += std::string("\"Нет архивов подстилающей поверхности LCV для листов: ") + c.landCover +
                        "; эти листы приняты водной поверхностью.\"";
        warnings += "]}";
        EXPECT_NE(r.out.find(warnings), std::string::npos) << r.out;
    }
}

// Every file of a folder with its bytes, to see that a refused run changed none.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
    std::map<std::string, std::string> m;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) m[fs::relative(e.path(), dir).string()] = readFile(e.path());
    return m;
}

class RunFilesCli : public BatchCli {
protected:
    void SetUp() override {
        BatchCli::SetUp();
        // Station 1 of the preset МВ moved onto the made-up tiles.
        auto text = lines(readFile(work / "МВ.dat"));
        text[2] = lks::formatDatNumber(55.55) + "\r";
        text[3] = lks::formatDatNumber(37.7) + "\r";
        text[4] = lks::formatDatNumber(55.6) + "\r";
        text[5] = lks::formatDatNumber(37.9) + "\r";
        std::string joined;
        for (const auto& l : text) joined += l + "\n";
        dat = work / "c.dat";
        writeFile(dat, joined);
    }
    lks::testcli::CalcRun calc(const std::string& args, long maxFileBytes = 0, const std::string& wrapper = "") {
        return lks::testcli::runCalcCaptured(args, (geo.root() / "run").string(), maxFileBytes, wrapper);
    }
    std::string coverage(const std::string& extra, const fs::path& file = {}) {
        return "coverage " + q(file.empty() ? dat : file) + " --geodata " + q(geo.root()) +
               " --station 1 --radius-km 2 --resolution-arcsec 6 " + extra;
    }
    std::string link(const std::string& extra, const fs::path& file = {}) {
        return "link " + q(file.empty() ? dat : file) + " --geodata " + q(geo.root()) + " " + extra;
    }
    // c.dat with station 1 at (lat, lon) and station 2 0.1° north of it.
    fs::path datAt(const std::string& name, double lat, double lon) {
        auto text = lines(readFile(dat));
        text[2] = lks::formatDatNumber(lat) + "\r";
        text[3] = lks::formatDatNumber(lon) + "\r";
        text[4] = lks::formatDatNumber(lat + 0.1) + "\r";
        text[5] = lks::formatDatNumber(lon) + "\r";
        std::string joined;
        for (const auto& l : text) joined += l + "\n";
        writeFile(work / name, joined);
        return work / name;
    }
    fs::path dat;
};

// An output that is an input, or another output of the same run, by any
// name: refused before any work, every file as it was.
TEST_F(RunFilesCli, NoOutputOverAnInputOrAnotherOutput) {
    writeFile(work / "x.tif", "old raster");
    fs::create_symlink(work / "x.tif", work / "alias.kmz");
    fs::create_hard_link(csv, work / "hard.csv");
    writeFile(work / "p0.csv", "part");
    const std::string cases[] = {
        coverage("-o " + q(dat)),
        coverage("-o " + q(work / "same.x") + " --kmz " + q(work / "same.x")),
        coverage("-o " + q(work / "x.tif") + " --kmz " + q(work / "alias.kmz")),
        coverage("-o " + q(work / "." / "c.dat")),
        link("--zones 1 --zones-geojson " + q(dat)),
        link("--zones 1 --report " + q(work / "r") + " --zones-geojson " + q(work / "r.htm")),
        batch("-o " + q(csv)),
        batch("-o " + q(work / "hard.csv")),
        batch("-o " + q(work / ".." / "work dir" / "links.csv")),
        batch("-o " + q(work / "МВ.dat")),  // read by a dat row
        batch("-o " + q(work / "r.csv") + " --kml " + q(csv)),
        batch("-o " + q(work / "r.csv") + " --geojson " + q(work / "r.csv")),
        batch("-o " + q(work / "r.csv") + " --kml " + q(work / "n.kmz") + " --geojson " + q(work / "n.kmz")),
        batch("-o " + q(work / "r.csv") + " --kml " + q(work / "СМВ.dat")),  // read by a dat row
        "batch --merge " + q(work / "p0.csv") + " -o " + q(work / "p0.csv"),
    };
    const auto before = snapshot(geo.root());
    for (const auto& c : cases) {
        const auto r = calc(c);
        EXPECT_EQ(r.status, 2) << c;
        EXPECT_NE(r.err.find("same file"), std::string::npos) << c << "\n" << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << c;
        EXPECT_EQ(snapshot(geo.root()), before) << c;
    }
}

// Output folders are tried before the work: a folder where no file can be
// made, or a file where the folder should be, is named at once.
TEST_F(RunFilesCli, OutputFoldersAreCheckedBeforeTheWork) {
    writeFile(work / "plain", "a file, not a folder");
    writeFile(work / "x.tif", "old raster");
    writeFile(work / "z.geojson", "old zones");
    const std::string noFolder = "/proc/self/lks";  // exists, takes no new file, even for root
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {coverage("--progress -o " + q(work / "plain" / "x.tif")), "не папка"},
        {coverage("--progress -o " + noFolder + ".tif"), "нельзя записать"},
        {coverage("--progress -o " + q(work / "x.tif") + " --kmz " + noFolder + ".kmz"), "нельзя записать"},
        {link("--progress --zones 1 --report " + noFolder + " --zones-geojson " + q(work / "z.geojson")), "нельзя записать"},
        {link("--progress --zones 1 --zones-geojson " + q(work / "plain" / "z.geojson")), "не папка"},
        {batch("--progress -o " + noFolder + ".csv"), "нельзя записать"},
        {batch("--progress -o " + q(work / "plain" / "r.csv")), "не папка"},
        {batch("--progress -o " + q(work / "r.csv") + " --kml " + noFolder + ".kmz"), "нельзя записать"},
        {batch("--progress -o " + q(work / "r.csv") + " --geojson " + q(work / "plain" / "n.geojson")), "не папка"},
    };
    const auto before = snapshot(geo.root());
    for (const Case& c : cases) {
        const auto r = calc(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
        // No progress: nothing was loaded or computed.
        EXPECT_EQ(r.err.find("\r"), std::string::npos) << c.args << "\n" << r.err;
        EXPECT_EQ(snapshot(geo.root()), before) << c.args;
    }
}

// The files of one run are replaced together: when one cannot be written
// (here: a file-size limit between their sizes, as on a full disk), the
// others keep their old bytes too (the GeoJSON, written first, is the small one).
TEST_F(RunFilesCli, OutputsOfARunAreCommittedTogether) {
    const fs::path tif = work / "x.tif", kmz = work / "x.kmz", zones = work / "z.geojson", report = work / "r";
    const fs::path results = work / "n.csv", network = work / "n.kml";
    // Sizes of the new files, from a run without a limit.
    ASSERT_EQ(calc(coverage("-o " + q(tif) + " --kmz " + q(kmz))).status, 0);
    ASSERT_EQ(calc(link("--zones-geojson " + q(zones) + " --report " + q(report))).status, 0);
    ASSERT_EQ(calc(batch("-o " + q(results) + " --kml " + q(network))).status, kRefused);
    const auto resultsSize = static_cast<long>(fs::file_size(results));
    const auto networkSize = static_cast<long>(fs::file_size(network));
    ASSERT_LT(resultsSize, networkSize);
    const auto tifSize = static_cast<long>(fs::file_size(tif)), kmzSize = static_cast<long>(fs::file_size(kmz));
    const auto zonesSize = static_cast<long>(fs::file_size(zones));
    const auto jpgSize = static_cast<long>(fs::file_size(work / "r-0.jpg"));
    ASSERT_LT(zonesSize, jpgSize);
    for (const auto& f : {tif, kmz, zones, fs::path(report.string() + ".htm"), fs::path(report.string() + "-0.jpg"),
                          results, network})
        writeFile(f, "old " + f.filename().string());
    struct Case {
        std::string args;
        long limit;  // between the sizes of the two kinds of file
    };
    const Case cases[] = {
        {coverage("-o " + q(tif) + " --kmz " + q(kmz)), (std::min(tifSize, kmzSize) + std::max(tifSize, kmzSize)) / 2},
        {link("--zones-geojson " + q(zones) + " --report " + q(report)), (zonesSize + jpgSize) / 2},
        {batch("-o " + q(results) + " --kml " + q(network)), (resultsSize + networkSize) / 2},
    };
    const auto before = snapshot(geo.root());
    for (const Case& c : cases) {
        const auto r = calc(c.args, c.limit);
        EXPECT_EQ(r.status, 2) << c.args << "\n" << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
        EXPECT_EQ(snapshot(geo.root()), before) << c.args;
    }
}

// Inputs that are not regular files are refused at once: a FIFO would block
// the reader for ever, a folder or a device is no input.
TEST_F(RunFilesCli, InputsThatAreNotPlainFilesAreRefused) {
    const fs::path fifo = work / "fifo.dat";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path fifoCsv = work / "fifo.csv";
    ASSERT_EQ(::mkfifo(fifoCsv.c_str(), 0600), 0);
    fs::create_directory(work / "folder.dat");
    // `timeout` turns a reader that waits on the FIFO into a failure instead of a hang.
    const std::string cases[] = {
        "show " + q(fifo),
        "show " + q(work / "folder.dat"),
        "show /dev/zero",
        link("", fifo),
        coverage("-o " + q(work / "f.tif"), fifo),
        "batch " + q(fifoCsv) + " --geodata " + q(geo.root()) + " -o " + q(work / "o.csv"),
        "profile " + q(fifo) + " --geodata " + q(geo.root()),
        "loss " + q(fifoCsv) + " --freq 1 --htx 10 --hrx 10 --pol V --availability 99 --lat 55 --lon 37 --geodata " +
            q(geo.root()),
        "geodata landcover " + q(work / "in.tif") + " --table " + q(fifoCsv) + " -o " + q(work / "gd"),
    };
    for (const auto& c : cases) {
        const auto r = calc(c, 0, "timeout 60");
        EXPECT_EQ(r.status, 2) << c << "\n" << r.err;
        EXPECT_NE(r.err.find("lks-calc: "), std::string::npos) << c;
    }
    // A batch row naming the FIFO keeps its row, with the message.
    writeFile(work / "fifo-rows.csv", "name,dat\r\nfifo,fifo.dat\r\nmv,МВ.dat\r\n");
    const auto r = calc("batch " + q(work / "fifo-rows.csv") + " --geodata " + q(geo.root()) + " -o " + q(work / "o.csv"));
    ASSERT_EQ(r.status, kRefused) << r.err;
    const auto rows = results(work / "o.csv");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_NE(fields(rows[1]).back().find("не обычный файл"), std::string::npos) << rows[1];
    EXPECT_EQ(fields(rows[2]).back(), "") << rows[2];
}

// Shards of a file with quoted names holding commas, quotes and line breaks
// merge to the bytes of the unsharded run.
TEST_F(RunFilesCli, ShardsMergeToTheUnshardedBytes) {
    writeFile(work / "q.csv",
              "name,dat,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
              "availability,polarization,season,zoom\r\n"
              "\"Bitola\r\nPrilep, \"\"north\"\"\",МВ.dat,,,,,,,,,,,,,,,,,,\r\n"
              "plain,,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\r\n"
              "\"two\nlines\",,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,100.5,V,0,10\r\n"
              "\"a,b\",СМВ.dat,,,,,,,,,,,,,,,,,,\r\n"
              "last,,55.45,37.7,55.62,38.2,15,15,20,20,25,25,40,40,-80,-80,99.9,H,1,\r\n");
    const std::string base = "batch " + q(work / "q.csv") + " --geodata " + q(geo.root());
    ASSERT_EQ(calc(base + " -o " + q(work / "all.csv")).status, kRefused);
    const std::string all = readFile(work / "all.csv");
    for (int n : {2, 3, 5}) {
        std::string parts;
        for (int i = n - 1; i >= 0; --i) {  // in any order
            const fs::path part = work / ("part" + std::to_string(i) + ".csv");
            ASSERT_EQ(calc(base + " --shard " + std::to_string(i) + "/" + std::to_string(n) + " -o " + q(part)).status,
                      2 % n == i ? kRefused : 0);  // row 2 is refused
            parts += " " + q(part);
        }
        const auto r = calc("batch --merge" + parts + " -o " + q(work / "merged.csv"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_EQ(readFile(work / "merged.csv"), all) << n;
    }
    // A missing shard is named; a part given twice or a file that is not a result is refused.
    auto r = calc("batch --merge " + q(work / "part1.csv") + " -o " + q(work / "m.csv"));
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("rows missing"), std::string::npos) << r.err;
    r = calc("batch --merge " + q(work / "part0.csv") + " " + q(work / "part0.csv") + " -o " + q(work / "m2.csv"));
    EXPECT_EQ(r.status, 2);
    r = calc("batch --merge " + q(work / "q.csv") + " -o " + q(work / "m3.csv"));
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fs::exists(work / "m2.csv"));
    EXPECT_FALSE(fs::exists(work / "m3.csv"));
}


// Merge takes only parts of one input: parts of another links file, an empty
// part and a part cut short are refused with one line and no output; a BOM
// is no fault; every missing row is named, also those after the highest.
TEST_F(RunFilesCli, MergeTakesOnlyWholePartsOfOneInput) {
    // Rows of files that do not exist: refused rows, computed at once.
    std::string links = "name,dat\r\n";
    for (int k = 0; k < 5; ++k) links += "r" + std::to_string(k) + ",none" + std::to_string(k) + ".dat\r\n";
    writeFile(work / "a.csv", links);
    writeFile(work / "b.csv", links + "r5,none5.dat\r\n");
    const auto shard = [&](const char* csvName, const std::string& s, const std::string& out) {
        const auto r = calc("batch " + q(work / csvName) + " --geodata " + q(geo.root()) + " --shard " + s + " -o " +
                            q(work / out));
        ASSERT_EQ(r.status, kRefused) << r.err;
    };
    ASSERT_EQ(calc("batch " + q(work / "a.csv") + " --geodata " + q(geo.root()) + " -o " + q(work / "all.csv")).status,
              kRefused);
    shard("a.csv", "0/3", "a0.csv");
    shard("a.csv", "1/3", "a1.csv");
    shard("a.csv", "2/3", "a2.csv");
    shard("b.csv", "1/3", "b1.csv");
    writeFile(work / "bom.csv", "\xEF\xBB\xBF" + readFile(work / "a1.csv"));
    writeFile(work / "empty.csv", "");
    std::string cut = readFile(work / "a1.csv");
    cut.resize(cut.size() - 40);
    writeFile(work / "cut.csv", cut);

    const fs::path out = work / "m.csv";
    const auto merge = [&](const std::vector<std::string>& parts) {
        std::string args = "batch --merge";
        for (const auto& p : parts) args += " " + q(work / p);
        fs::remove(out);
        return calc(args + " -o " + q(out));
    };
    struct Case {
        std::vector<std::string> parts;
        int status;
        const char* says;  // in stderr; "" for nothing
    };
    const Case cases[] = {
        {{"a0.csv", "a1.csv", "a2.csv"}, 0, ""},
        {{"a0.csv", "bom.csv", "a2.csv"}, 0, ""},
        {{"a0.csv", "b1.csv", "a2.csv"}, 2, "b1.csv"},
        {{"a0.csv", "empty.csv", "a2.csv"}, 2, "empty.csv"},
        {{"a0.csv", "cut.csv", "a2.csv"}, 2, "cut.csv"},
        {{"a0.csv", "a2.csv"}, 0, "2 rows missing from the parts (a shard not given?): 1, 4\n"},
        {{"a0.csv", "a1.csv"}, 0, "1 rows missing from the parts (a shard not given?): 2\n"},
        {{"a1.csv"}, 0, "3 rows missing from the parts (a shard not given?): 0, 2, 3\n"},
    };
    for (const Case& c : cases) {
        const auto r = merge(c.parts);
        SCOPED_TRACE(c.parts[0] + " " + c.parts.back());
        EXPECT_EQ(r.status, c.status) << r.err;
        if (*c.says) EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        else EXPECT_TRUE(r.err.empty()) << r.err;
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(fs::exists(out), c.status == 0);
        if (c.status == 0 && !*c.says) EXPECT_EQ(readFile(out), readFile(work / "all.csv"));
    }
}

// A bare quote in a name, as awk or echo write it, is text: every row of
// the links file has its row in the results.
TEST_F(RunFilesCli, BareQuoteInANameKeepsEveryRow) {
    writeFile(work / "quotes.csv", "name,dat\nDish 24\" north,n0.dat\nb,n1.dat\nc,n2.dat\nDish 30\" south,n3.dat\n"
                                   "e,n4.dat\nf,n5.dat\n");
    const auto r = calc("batch " + q(work / "quotes.csv") + " --geodata " + q(geo.root()) + " -o " + q(work / "q.out"));
    ASSERT_EQ(r.status, kRefused) << r.err;
    const auto rows = results(work / "q.out");
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[1].substr(0, 20), "0,\"Dish 24\"\" north\",");
    EXPECT_EQ(rows[4].substr(0, 20), "3,\"Dish 30\"\" south\",");
    EXPECT_EQ(rows[6].substr(0, 4), "5,f,");
}

// Coverage loads the tiles its circle touches and no others, refuses a
// circle across the 180th meridian with the loader's message, and states the
// loader's limits in its own terms.
TEST_F(RunFilesCli, CoverageTerrainIsTheCircles) {
    const fs::path tif = work / "m.tif";
    struct Case {
        fs::path file;
        std::string options;
        int status;
        const char* says;     // in stderr
        const char* never;    // not in stderr
    };
    const Case cases[] = {
        {datAt("east.dat", 10, 179.95), "--radius-km 30", 2, "меридиан 180", "E180"},
        {datAt("west.dat", 10, -179.95), "--radius-km 30", 2, "меридиан 180", "W181"},
        {datAt("north.dat", 60, 30), "--radius-km 300 --resolution-arcsec 3600", 2, "--radius-km", "масштаб"},
        // A 1° pixel around a tiny circle: one tile, the station's.
        {datAt("tiny.dat", 10.5, 20.5), "--radius-km 0.0001 --resolution-arcsec 3600", 0,
         "no terrain tile for N10E020 (taken as sea level); no land-cover tile for N10E020 (taken as water)\n", "N11"},
        {datAt("tiny.dat", 10.5, 20.5), "--radius-km 0.0001 --resolution-arcsec 3600", 0, "N10E020", "N09"},
    };
    for (const Case& c : cases) {
        const auto r = calc("coverage " + q(c.file) + " --geodata " + q(geo.root()) + " --station 1 " + c.options +
                            " -o " + q(tif));
        SCOPED_TRACE(c.file.filename().string() + " " + c.options);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(c.never), std::string::npos) << r.err;
        EXPECT_EQ(fs::exists(tif), c.status == 0);
        fs::remove(tif);
    }
}

// A folder with the nine maps and no others is complete for sub-model 1:
// the full model's five are listed last as missing and the exit status is 0.
TEST_F(RunFilesCli, GeodataCheckListsTheFullModelMapsApart) {
    const auto r = calc("geodata check " + q(geo.root()));
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("TropoClim.txt          missing: only the full model"), std::string::npos) << r.out;
    EXPECT_LT(r.out.find("dndz_01.txt"), r.out.find("FoEs0.1.txt")) << r.out;
    EXPECT_NE(r.out.find("complete for sub-model 1; the full model lacks 5 map(s)"), std::string::npos) << r.out;
}

// geodata check, link and profile over an area beyond ±180° say that the
// loader refuses it; no impossible tile (E180, W181) is ever named.
TEST_F(RunFilesCli, AreasAcrossTheMeridianAreRefused) {
    for (const char* area : {"10.2,10.8,179.5,180.5", "10.2,10.8,-180.5,-179.5"}) {
        const auto r = calc("geodata check " + q(geo.root()) + " --area " + area);
        EXPECT_EQ(r.status, 2) << area;
        EXPECT_NE(r.err.find("меридиан 180"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("E180"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("W181"), std::string::npos) << r.out;
    }
    const auto r = calc("geodata check " + q(geo.root()) + " --area 10.2,10.8,179.5,180");
    EXPECT_EQ(r.out.find("E180"), std::string::npos) << r.out;
    // link and profile take --area the same way.
    for (const char* cmd : {"link", "profile"}) {
        const auto across = calc(std::string(cmd) + " " + q(dat) + " --geodata " + q(geo.root()) + " --area 55,56,179.5,180.5");
        EXPECT_EQ(across.status, 2) << cmd;
        EXPECT_NE(across.err.find("меридиан 180"), std::string::npos) << across.err;
        const auto edge = calc(std::string(cmd) + " " + q(dat) + " --geodata " + q(geo.root()) + " --area 55,56,179,180");
        EXPECT_EQ(edge.err.find("E180"), std::string::npos) << edge.err;
        EXPECT_NE(edge.err.find("N55E179"), std::string::npos) << edge.err;
    }
}


// Every batch row carries what lks-calc link reports for the same link: the
// count of profile samples outside the loaded area with the warning's text,
// and a path across the 180th meridian refused with the loader's message.
TEST_F(RunFilesCli, BatchRowsCarryTheWarningsOfLink) {
    writeFile(work / "w.csv",
              "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
              "availability,polarization,season,zoom\r\n"
              "zoom 15,55.52,37.61,55.6,38.3,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,15\r\n"
              "across,10,179.9,10.1,-179.9,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\r\n"
              "inside,55.52,37.61,55.6,38.3,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,10\r\n");
    const auto r = calc("batch " + q(work / "w.csv") + " --geodata " + q(geo.root()) + " -o " + q(work / "w-out.csv"));
    ASSERT_EQ(r.status, kRefused) << r.err;
    const auto rows = results(work / "w-out.csv");
    ASSERT_EQ(rows.size(), 4u);
    const auto header = fields(rows[0]);
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;
    ASSERT_TRUE(col.count("samplesOutsideArea") && col.count("warnings"));

    // The zoom-15 row (the view loads N55E037 only; the path runs on into
    // N55E038) against lks-calc link of the same link.
    writeDat(work / "z15.dat", {15, 55.52, 37.61, 55.6, 38.3, 8, 8.2, 27, 27, 30, 35, 38, 38, -85, -86, 0, 99.99}, "V");
    const auto link = calc("link " + q(work / "z15.dat") + " --geodata " + q(geo.root()));
    ASSERT_EQ(link.status, 0) << link.err;
    const auto at = link.out.find("\"samplesOutsideArea\":");
    ASSERT_NE(at, std::string::npos);
    const long outside = std::stol(link.out.substr(at + 21, 12));
    ASSERT_GT(outside, 0);
    const auto zoomed = fields(rows[1]);
    EXPECT_EQ(std::stol(zoomed[col["samplesOutsideArea"]]), outside);
    EXPECT_NE(zoomed[col["warnings"]].find(std::to_string(outside)), std::string::npos) << rows[1];
    EXPECT_EQ(zoomed.back(), "");
    EXPECT_NE(zoomed[col["marginDb12"]], "");

    const auto across = fields(rows[2]);
    EXPECT_NE(across.back().find("меридиан 180"), std::string::npos) << rows[2];
    EXPECT_EQ(across[col["totalLossDb12"]], "");
    EXPECT_EQ(across[col["samplesOutsideArea"]], "");

    const auto inside = fields(rows[3]);
    EXPECT_EQ(inside[col["samplesOutsideArea"]], "0");
    EXPECT_EQ(inside[col["warnings"]], "");
    EXPECT_EQ(inside.back(), "");

    // A summary on stderr.
    EXPECT_NE(r.err.find("1 of 3 links have profile samples outside"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 refused, 1 with warnings"), std::string::npos) << r.err;
}

// Rows that name a radio get the columns of its modes, equal to lks-calc
// link --radio; a row without one leaves them empty, a radio that does not
// fit is the row's error, and shards still merge to the whole.
TEST_F(BatchCli, RadioColumns) {
    writeFile(csv,
              "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,"
              "availability,polarization,season,radio,channelMHz\r\n"
              "tiles,55.52,37.61,55.6,37.95,8,8.2,27,27,30,35,38,38,-85,-86,99.99,V,0,Generic 8 GHz,28\r\n"
              "plain,55.45,37.7,55.62,38.2,15,15,20,20,25,25,40,40,-80,-80,99.9,H,1,,\r\n"
              "wrong band,55.45,37.7,55.62,38.2,15,15,20,20,25,25,40,40,-80,-80,99.9,H,1,Generic 38 GHz,28\r\n"
              "no width,55.45,37.7,55.62,38.2,15,15,20,20,25,25,40,40,-80,-80,99.9,H,1,,28\r\n");
    const fs::path all = work / "radio.csv";
    ASSERT_EQ(run(batch("-o " + q(all))).status, kRefused);
    const auto rows = results(all);
    ASSERT_EQ(rows.size(), 5u);
    const auto header = fields(rows[0]);
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;
    for (const char* c : {"modeAtRequired", "capacityAtRequiredMbps", "meanCapacityMbps", "unavailableMinutesPerYear"})
        for (const char* dir : {"12", "21"}) EXPECT_EQ(col.count(std::string(c) + dir), 1u) << c << dir;

    writeDat(work / "tiles.dat", {10, 55.52, 37.61, 55.6, 37.95, 8, 8.2, 27, 27, 30, 35, 38, 38, -85, -86, 0, 99.99}, "V");
    const Result link = run("link " + q(work / "tiles.dat") + " --geodata " + q(geo.root()) +
                            " --radio 'Generic 8 GHz' --channel-mhz 28");
    ASSERT_EQ(link.status, 0);
    const auto f = fields(rows[1]);
    EXPECT_EQ(f.back(), "");
    const std::size_t modes = link.out.find("\"modes\":");
    ASSERT_NE(modes, std::string::npos);
    for (const char* dir : {"12", "21"}) {
        const std::size_t at = link.out.find("\"" + std::string(dir) + "\":{\"mode\"", modes);
        ASSERT_NE(at, std::string::npos);
        const std::string part = link.out.substr(at);
        for (const char* key : {"capacityAtRequiredMbps", "meanCapacityMbps", "unavailableMinutesPerYear"}) {
            const std::size_t k = part.find("\"" + std::string(key) + "\":");
            ASSERT_NE(k, std::string::npos) << key;
            // Both exact to the root's tolerance (the searches start from other known margins).
            const double expect = std::stod(part.substr(k + std::strlen(key) + 3, 40));
            EXPECT_NEAR(std::stod(f[col[std::string(key) + dir]]), expect, 1e-6 * std::fabs(expect)) << key << dir;
        }
        const std::size_t m = part.find("\"modeAtRequired\":");
        const std::string mode = part.substr(m + 17, part.find(',', m) - m - 17);
        EXPECT_NE(mode, "null");
        EXPECT_EQ(f[col[std::string("modeAtRequired") + dir]], mode == "null" ? "" : mode.substr(1, mode.size() - 2));
    }
    const auto plain = fields(rows[2]);
    EXPECT_EQ(plain.back(), "");
    EXPECT_NE(plain[col["marginDb12"]], "");
    EXPECT_EQ(plain[col["meanCapacityMbps12"]], "");
    EXPECT_EQ(plain[col["modeAtRequired21"]], "");
    EXPECT_NE(fields(rows[3]).back().find("«Generic 38 GHz», 28 МГц работает в диапазоне 37–39.5 ГГц"), std::string::npos)
        << rows[3];
    EXPECT_NE(fields(rows[4]).back().find("channelMHz"), std::string::npos) << rows[4];

    // The network file grades the radio's row by its worse capacity, the
    // plain row by its margin, the refused rows apart.
    const fs::path json = work / "radio.geojson";
    ASSERT_EQ(run(batch("-o " + q(work / "radio-net.csv") + " --geojson " + q(json))).status, kRefused);
    const std::string network = readFile(json);
    const auto gradeOf = [&network](const std::string& name) {
        const std::size_t at = network.find("\"name\":\"" + name + "\"");
        const std::size_t g = network.find("\"grade\":\"", at);
        return at == std::string::npos || g == std::string::npos
                   ? std::string()
                   : network.substr(g + 9, network.find('"', g + 9) - g - 9);
    };
    const auto marginOf = [&](const std::vector<std::string>& row) {
        return std::min(std::stod(row[col["marginDb12"]]), std::stod(row[col["marginDb21"]]));
    };
    const double capacity =
        std::min(std::stod(f[col["capacityAtRequiredMbps12"]]), std::stod(f[col["capacityAtRequiredMbps21"]]));
    const char* tilesGrade = capacity == 0 ? "noMode" : capacity < 100 ? "capacityLow"
                           : capacity < 400 ? "capacityMedium" : capacity < 1000 ? "capacityHigh" : "capacityTop";
    EXPECT_EQ(gradeOf("tiles"), tilesGrade) << capacity;
    const double plainMargin = marginOf(fields(rows[2]));
    EXPECT_EQ(gradeOf("plain"), plainMargin >= 10 ? "good" : plainMargin >= 0 ? "marginal" : "failing") << plainMargin;
    EXPECT_EQ(gradeOf("wrong band"), "notComputed");

    // Shards merge to the whole, radio columns and all.
    std::vector<std::string> parts;
    for (int i = 0; i < 2; ++i) {
        const fs::path part = work / ("rpart" + std::to_string(i) + ".csv");
        ASSERT_EQ(run(batch("-o " + q(part) + " --shard " + std::to_string(i) + "/2")).status, kRefused);
        parts.push_back(q(part));
    }
    const fs::path merged = work / "rmerged.csv";
    ASSERT_EQ(run("batch --merge " + parts[0] + " " + parts[1] + " -o " + q(merged)).status, 0);
    EXPECT_EQ(readFile(merged), readFile(all));
    // A part with radio columns and one without do not merge.
    std::string other = readFile(work / "rpart1.csv");
    const std::string radioColumns = ",modeAtRequired12,modeAtRequired21,capacityAtRequiredMbps12,capacityAtRequiredMbps21,"
                                     "meanCapacityMbps12,meanCapacityMbps21,unavailableMinutesPerYear12,"
                                     "unavailableMinutesPerYear21";
    const std::size_t at = other.find(radioColumns);
    ASSERT_NE(at, std::string::npos);
    other.erase(at, radioColumns.size());
    writeFile(work / "rpart1-plain.csv", other);
    EXPECT_EQ(run("batch --merge " + parts[0] + " " + q(work / "rpart1-plain.csv") + " -o " + q(merged)).status, 2);
}

// A dat row takes the radio stored in its file when its radio cell is empty or
// there is no radio column; the row's own radio goes first; a stored radio the
// catalogue does not have is the row's error, naming the file.
TEST_F(BatchCli, RadioStoredInDatFiles) {
    const std::vector<double> values = {10, 55.52, 37.61, 55.6, 37.95, 8, 8.2, 27, 27, 30, 35, 38, 38, -85, -86, 0, 99.99};
    writeDat(work / "plain.dat", values, "V");
    writeDat(work / "stored.dat", values, "V");
    writeFile(work / "stored.dat", readFile(work / "stored.dat") + "Generic 8 GHz\r\n28\r\n");
    writeDat(work / "unknown.dat", values, "V");
    writeFile(work / "unknown.dat", readFile(work / "unknown.dat") + "Nothing\r\n28\r\n");

    // Without a radio column: the stored radios alone.
    writeFile(csv, "dat\r\nplain.dat\r\nstored.dat\r\nunknown.dat\r\n");
    const fs::path out = work / "stored-out.csv";
    ASSERT_EQ(run(batch("-o " + q(out))).status, kRefused);
    const auto rows = results(out);
    ASSERT_EQ(rows.size(), 4u);
    const auto header = fields(rows[0]);
    std::map<std::string, std::size_t> col;
    for (std::size_t k = 0; k < header.size(); ++k) col[header[k]] = k;
    ASSERT_EQ(col.count("meanCapacityMbps12"), 1u);
    EXPECT_EQ(fields(rows[1])[col["meanCapacityMbps12"]], "");
    EXPECT_EQ(fields(rows[1]).back(), "");
    EXPECT_NE(fields(rows[2])[col["meanCapacityMbps12"]], "");
    EXPECT_EQ(fields(rows[2]).back(), "");
    for (const char* words : {"unknown.dat", "радио, выбранное для трассы", "нет конфигурации «Nothing»"})
        EXPECT_NE(fields(rows[3]).back().find(words), std::string::npos) << rows[3];

    // The same radio named by the row gives the same results; a row's radio
    // goes before the stored one.
    writeFile(csv, "dat,radio,channelMHz\r\nplain.dat,Generic 8 GHz,28\r\nstored.dat,,\r\nunknown.dat,Generic 8 GHz,28\r\n");
    const fs::path named = work / "named-out.csv";
    ASSERT_EQ(run(batch("-o " + q(named))).status, 0);
    const auto again = results(named);
    ASSERT_EQ(again.size(), 4u);
    ASSERT_EQ(again[0], rows[0]);
    for (std::size_t r = 1; r <= 3; ++r) {
        const auto f = fields(again[r]);
        EXPECT_EQ(f.back(), "") << again[r];
        for (const char* c : {"modeAtRequired12", "capacityAtRequiredMbps21", "meanCapacityMbps12",
                              "unavailableMinutesPerYear21"})
            EXPECT_EQ(f[col[c]], fields(rows[2])[col[c]]) << r << " " << c;
    }
}

}  // namespace

// The one table of link results: the batch columns, the JSON of lks-calc link
// and the report take their names, order and values from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "common/json.hpp"
#include "common/numbers.hpp"
#include "files/batch_csv.hpp"
#include "link/result_fields.hpp"

namespace lks {
namespace {

// Every value different, so that a column or key taking another's value shows.
LinkResults distinctResults() {
    LinkResults r;
    r.pathLengthKm = 12.345;
    r.azimuthDeg = {271, 91};
    r.elevationDeg = -0.8125;
    r.potential12 = 142.25;
    r.potential21 = 141.75;
    r.overlapPct = {37.5, 12.25};
    r.overlapIndex = {30, 71};
    r.overlapDistKm = {2.97, 7.03};
    double v = 100.125;
    for (PerDirection* p : {&r.freeSpaceLossDb, &r.diffractionLossDb, &r.diffractionWithVegDb, &r.vegetationLossDb,
                            &r.fadingDb, &r.atmosphereDb, &r.totalLossDb, &r.marginDb, &r.rssiDbm}) {
        (*p)[kDir12] = v;
        (*p)[kDir21] = v + 0.5;
        v += 1.25;
    }
    r.achievedAvailabilityPct = {99.99463, 96.07};
    r.achievedAvailabilityLimited = {true, false};
    return r;
}

// The number after "key": in `json` from `from` on; NaN when missing.
double jsonNumber(const std::string& json, const std::string& key, std::size_t from = 0) {
    const std::size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return std::nan("");
    const std::size_t start = at + key.size() + 3;
    const std::size_t end = json.find_first_of(",}", start);
    return parseStrict(json.substr(start, end - start)).value_or(std::nan(""));
}

// The value the JSON of lks-calc link gives for batch column `k` of a result.
double jsonValue(const std::string& json, const ResultField& f, int k) {
    switch (f.shape) {
        case ResultShape::single:
        case ResultShape::seenFromBoth: return jsonNumber(json, f.key);
        case ResultShape::directionKeys: return jsonNumber(json, f.key + std::string(k == 0 ? "12" : "21"));
        case ResultShape::perDirection: {
            const std::size_t object = json.find("\"" + std::string(f.key) + "\":{");
            if (object == std::string::npos) return std::nan("");
            return jsonNumber(json, k == 0 ? "12" : "21", object);
        }
    }
    return std::nan("");
}

TEST(ResultFields, BatchColumnAndJsonKeyGiveTheSameValue) {
    const LinkResults r = distinctResults();
    JsonWriter w;
    w.beginObject();
    writeLinkResultsJson(w, r);
    w.endObject();
    const std::string json = w.str();

    BatchOutcome outcome;
    outcome.ok = true;
    outcome.results = r;
    const std::vector<std::string> header = splitCsvRecord(batchResultsHeader().substr(0, batchResultsHeader().size() - 2));
    const std::string rowText = batchResultsRow(4, "Link", outcome);
    const std::vector<std::string> row = splitCsvRecord(rowText.substr(0, rowText.size() - 2));
    ASSERT_EQ(header.size(), row.size());

    std::set<double> seen;
    for (const ResultField& f : resultFields()) {
        const std::vector<std::string> columns = batchColumns(f);
        for (std::size_t k = 0; k < columns.size(); ++k) {
            SCOPED_TRACE(columns[k]);
            std::size_t c = 0;
            while (c < header.size() && header[c] != columns[k]) ++c;
            ASSERT_LT(c, header.size());
            const double csv = parseStrict(row[c]).value_or(std::nan(""));
            // lks-calc link writes these beside linkResults (its own test).
            if (f.inLinkResultsJson) EXPECT_EQ(csv, jsonValue(json, f, static_cast<int>(k)));
            else EXPECT_TRUE(std::isnan(jsonValue(json, f, static_cast<int>(k))));
            EXPECT_EQ(csv, batchValue(f, r, static_cast<int>(k)));
            // The outage's bound flag is the availability's by definition.
            if (std::string_view(f.key) == "outageMinutesLimited")
                EXPECT_EQ(csv, r.achievedAvailabilityLimited[k] ? 1 : 0);
            else
                EXPECT_TRUE(seen.insert(csv).second) << "the value of another column";
        }
    }
}

// The names users already have, in their order, byte for byte (with the
// warning columns of lks-calc link before the error); new columns come after
// the achieved availability, so that the earlier ones keep their places.
TEST(ResultFields, BatchHeaderAndJsonKeysUnchanged) {
    EXPECT_EQ(batchResultsHeader(),
              "row,name,pathLengthKm,azimuthDeg12,azimuthDeg21,elevationDeg,potential12,potential21,"
              "overlapPct12,overlapPct21,overlapIndex12,overlapIndex21,overlapDistKm12,overlapDistKm21,"
              "freeSpaceLossDb12,freeSpaceLossDb21,diffractionLossDb12,diffractionLossDb21,"
              "diffractionWithVegDb12,diffractionWithVegDb21,vegetationLossDb12,vegetationLossDb21,"
              "fadingDb12,fadingDb21,atmosphereDb12,atmosphereDb21,totalLossDb12,totalLossDb21,"
              "marginDb12,marginDb21,rssiDbm12,rssiDbm21,achievedAvailabilityPct12,achievedAvailabilityPct21,"
              "achievedAvailabilityLimited12,achievedAvailabilityLimited21,outageMinutesPerYear12,"
              "outageMinutesPerYear21,outageMinutesLimited12,outageMinutesLimited21,samplesOutsideArea,warnings,"
              "error\r\n");
    LinkResults r;
    r.overlapIndex = {30, 71};
    r.elevationDeg = 0.5;
    JsonWriter w;
    w.beginObject();
    writeLinkResultsJson(w, r);
    w.endObject();
    EXPECT_EQ(w.str(),
              "{\"linkResults\":{\"pathLengthKm\":0,\"azimuthDeg\":{\"12\":0,\"21\":0},\"elevationDeg\":0.5,"
              "\"potential12\":0,\"potential21\":0,\"overlapPct\":{\"12\":0,\"21\":0},"
              "\"overlapIndex\":{\"12\":30,\"21\":71},\"overlapDistKm\":{\"12\":0,\"21\":0},"
              "\"freeSpaceLossDb\":{\"12\":0,\"21\":0},\"diffractionLossDb\":{\"12\":0,\"21\":0},"
              "\"diffractionWithVegDb\":{\"12\":0,\"21\":0},\"vegetationLossDb\":{\"12\":0,\"21\":0},"
              "\"fadingDb\":{\"12\":0,\"21\":0},\"atmosphereDb\":{\"12\":0,\"21\":0},"
              "\"totalLossDb\":{\"12\":0,\"21\":0},\"marginDb\":{\"12\":0,\"21\":0},"
              "\"rssiDbm\":{\"12\":0,\"21\":0}}}");
}

// What the panel shows of each direction: the elevation seen from station 2
// is negated, a result without directions has no second value.
TEST(ResultFields, PanelRowsAndTheirTexts) {
    const LinkResults r = distinctResults();
    const struct {
        const char* key;
        const char* text12;
        const char* text21;  // nullptr: one value
    } cases[] = {
        {"pathLengthKm", "12.34", nullptr},   // 1234.5 → 1234, halves to even
        {"azimuthDeg", "271", "91"},
        {"elevationDeg", "-0.8", "0.8"},
        {"potential", "142", "142"},
        {"overlapPct", "38", "12"},           // 37.5 → 38 (to even)
        {"overlapDistKm", "2.97", "7.03"},
        {"freeSpaceLossDb", "100.1", "100.6"},
        {"rssiDbm", "110.1", "110.6"},
    };
    for (const auto& c : cases) {
        const ResultField* f = resultField(c.key);
        ASSERT_TRUE(f) << c.key;
        ASSERT_TRUE(f->caption) << c.key;
        EXPECT_EQ(panelText(*f, r, kDir12), c.text12) << c.key;
        EXPECT_EQ(showsBothDirections(*f), c.text21 != nullptr) << c.key;
        if (c.text21) EXPECT_EQ(panelText(*f, r, kDir21), c.text21) << c.key;
    }
    // Kept in the files only.
    for (const char* key : {"overlapIndex", "diffractionWithVegDb"}) {
        ASSERT_TRUE(resultField(key)) << key;
        EXPECT_EQ(resultField(key)->caption, nullptr) << key;
        EXPECT_EQ(resultField(key)->reportCaption, nullptr) << key;
    }
    EXPECT_EQ(resultField("Label30"), nullptr);
}

}  // namespace
}  // namespace lks

namespace lks {
namespace {

// An achieved availability is shown rounded down, never up, with the digits
// that tell it from a required value beside it: below the required value it
// reads below it, at or above it reads at or above it.
TEST(ResultFields, AchievedAvailabilityNeverRoundedUp) {
    const struct {
        double achieved;
        const char* text;
    } shown[] = {
        {99.897, "99.897"},     {99.89999, "99.899"},  {99.9, "99.9"},         {99.90004, "99.9"},
        {99.999, "99.999"},     {99.99, "99.99"},      {99.9899999, "99.9899"}, {96.634018, "96.63"},
        {0.001, "0.001"},       {50, "50"},            {12.3456, "12.3"},     {99.994999, "99.99499"},
    };
    for (const auto& c : shown) EXPECT_EQ(formatValue(c.achieved, ValueFormat::availability), c.text) << c.achieved;

    const double required[] = {50, 80, 90, 95, 99, 99.5, 99.9, 99.95, 99.99, 99.995, 99.999, 99.975, 99.123};
    for (double req : required)
        for (double delta : {-1e-3, -1e-4, -1e-5, -1e-7, 0.0, 1e-9, 1e-6, 1e-4}) {
            const double achieved = std::min(req + delta, 99.999);
            const double read = *parseStrict(formatValue(achieved, ValueFormat::availability));
            // at most the achieved value, short of the last bits of a double
            // that stands for a decimal (99.99 − 0.001 is 99.98899999999999)
            EXPECT_LE(read, achieved * (1 + 1e-12)) << achieved;
            EXPECT_EQ(read < req, achieved < req) << "achieved " << formatRoundTrip(achieved) << ", required " << req;
        }
}

}  // namespace
}  // namespace lks

/*
 * Pins down the table behind the link's input fields: the control name of each row, the place in
 * InitialData that its id reads and writes, the values it accepts and the text it shows. Rows come
 * from fieldRanges(), and lookups by control or by id must lead back to the same row. Values then
 * go in through setFieldValue or acceptFieldText and come out through fieldValue or fieldText.
 * Tests that need an InitialData make their own, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "link/initial_data.hpp"

using namespace lks;

TEST(InitialDataFields, TableNamesEveryControlOnce) {
    std::set<std::string> controls;
    for (const auto& r : fieldRanges()) {
        controls.insert(r.control);
        EXPECT_EQ(fieldByControl(r.control), r.id);
        // Comparing addresses requires the lookup to return the table's own row, not a copy. It
        // also fails if two rows share an id, since one id can lead to only one of them.
        EXPECT_EQ(&fieldRange(r.id), &r);
    }
    EXPECT_EQ(controls, (std::set<std::string>{"Edit7", "Edit8", "Edit15", "Edit16", "Edit39", "Edit46", "Edit40",
                                                "Edit47", "Edit41", "Edit49", "Edit43", "Edit51", "Edit44", "Edit52",
                                                "Edit17"}));
    EXPECT_FALSE(fieldByControl("Edit1"));
    EXPECT_STREQ(fieldRange(FieldId::Lat1).hint, "от -72  до 83");
    EXPECT_STREQ(fieldRange(FieldId::AntHeight2).hint, ">0  до 8 000 м");
}

// Each field's accessor reaches its own place in InitialData and no other.
TEST(InitialDataFields, AccessorsReachTheirOwnField) {
    InitialData d;
    double marker = 1;
    // Rows are numbered in table order, so the checks below depend on that order as well: Lat1
    // gets 1, Lat2 gets 2, and Availability, the fifteenth row, gets 15. If two ids shared a
    // place, the later number would overwrite the earlier.
    for (const auto& r : fieldRanges()) setFieldValue(d, r.id, marker++);
    EXPECT_EQ(d.station[1].lat, 1);
    EXPECT_EQ(d.station[2].lat, 2);
    EXPECT_EQ(d.station[1].lon, 3);
    EXPECT_EQ(d.station[2].lon, 4);
    EXPECT_EQ(d.station[1].freqGHz, 5);
    EXPECT_EQ(d.station[2].freqGHz, 6);
    EXPECT_EQ(d.station[1].txPowerDbm, 7);
    EXPECT_EQ(d.station[2].txPowerDbm, 8);
    EXPECT_EQ(d.station[1].antHeightM, 9);
    EXPECT_EQ(d.station[2].antHeightM, 10);
    EXPECT_EQ(d.station[1].antGainDbi, 11);
    EXPECT_EQ(d.station[2].antGainDbi, 12);
    EXPECT_EQ(d.station[1].sensitivityDbm, 13);
    EXPECT_EQ(d.station[2].sensitivityDbm, 14);
    EXPECT_EQ(d.availabilityPct, 15);
    // Stations are indexed 1 and 2; an accessor counting from 0 would leave its number here.
    EXPECT_EQ(d.station[0].lat, 0);
    EXPECT_EQ(d.station[0].sensitivityDbm, 0);
}

TEST(InitialDataFields, RangeCheckAtTheBounds) {
    // Bounds differ by field in whether the end value belongs: longitude takes -180 but not 180,
    // antenna height takes 8000 but not 0, and availability takes neither 0 nor 100.
    const struct { FieldId id; double v; bool ok; } cases[] = {
        {FieldId::Lat1, -72, true},        {FieldId::Lat2, 83, true},          {FieldId::Lat1, 83.000001, false},
        {FieldId::Lat2, -72.1, false},     {FieldId::Lon1, -180, true},        {FieldId::Lon2, 179.99999, true},
        {FieldId::Lon1, 180, false},       {FieldId::Freq1, 0.03, true},       {FieldId::Freq2, 50, true},
        {FieldId::Freq1, 0.02, false},     {FieldId::TxPower1, 0, true},       {FieldId::TxPower2, 70.01, false},
        {FieldId::AntHeight1, 0, false},   {FieldId::AntHeight2, 1e-9, true},  {FieldId::AntHeight1, 8000, true},
        {FieldId::AntHeight2, 8000.5, false}, {FieldId::AntGain1, -10, true},  {FieldId::AntGain2, 70.5, false},
        {FieldId::Sensitivity1, -150, true},  {FieldId::Sensitivity2, -50, true}, {FieldId::Sensitivity1, -49, false},
        {FieldId::Availability, 0.001, true}, {FieldId::Availability, 99.999, true}, {FieldId::Availability, 100, false},
        {FieldId::Availability, 0, false},
    };
    for (auto c : cases) {
        SCOPED_TRACE(std::string(fieldRange(c.id).control) + " " + std::to_string(c.v));
        EXPECT_EQ(inRange(c.id, c.v), c.ok);
    }
}

// The field handler stores whatever it parsed, in range or not.
TEST(InitialDataFields, HandlerStoresTheValueAndReportsTheRange) {
    // A decimal comma spoils the whole text: "1,5" is stored as 0, not 1. That 0 passes for
    // TxPower1, whose range includes it, and fails for Freq1.
    const struct { FieldId id; const char* text; double stored; bool ok; } cases[] = {
        {FieldId::Lon1, "180", 180, false},
        {FieldId::Lon1, "179.99999", 179.99999, true},
        {FieldId::AntHeight1, "0", 0, false},
        {FieldId::Freq2, "50", 50, true},
        {FieldId::Freq1, "0.02", 0.02, false},
        {FieldId::Lat1, "abc", 0, true},        // not a number → 0, which is in range
        {FieldId::TxPower1, "1,5", 0, true},
        {FieldId::Freq1, "1,5", 0, false},
        {FieldId::Sensitivity2, " -97", -97, true},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        InitialData d;
        // The odd starting value proves that the handler wrote something: with the default 0, a
        // field left untouched by "abc" would look the same as a stored 0.
        setFieldValue(d, c.id, 12345);
        EXPECT_EQ(acceptFieldText(d, c.id, c.text), c.ok);
        EXPECT_EQ(fieldValue(d, c.id), c.stored);
    }
}

TEST(InitialDataFields, TextAsTheWindowShowsIt) {
    InitialData d;
    d.station[1].lat = 55.1;
    d.station[2].lon = 37.03161;
    d.station[1].freqGHz = 0.152;
    d.station[1].antHeightM = 30;
    d.availabilityPct = 99.9;
    // Coordinates keep six decimals, while the other fields drop trailing zeros, so 30 has no
    // decimal point.
    EXPECT_EQ(fieldText(d, FieldId::Lat1), "55.100000");
    EXPECT_EQ(fieldText(d, FieldId::Lon2), "37.031610");
    EXPECT_EQ(fieldText(d, FieldId::Freq1), "0.152");
    EXPECT_EQ(fieldText(d, FieldId::AntHeight1), "30");
    EXPECT_EQ(fieldText(d, FieldId::Availability), "99.9");
}

TEST(InitialData, StartsWithZerosSummerAndNoPolarization) {
    InitialData d;
    EXPECT_EQ(d.mapZoom, 0);
    EXPECT_EQ(d.season, 0);
    EXPECT_FALSE(d.winter());
    EXPECT_FALSE(d.vertical());  // the window then shows "H"
    EXPECT_TRUE(d.polarization.empty());
    EXPECT_EQ(d.obstacles.kind[9], 0);
    EXPECT_EQ(d.station[2].sensitivityDbm, 0);
}

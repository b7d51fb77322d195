// A links file written back: unedited it is saved byte for byte, an edited
// coordinate row changes only its link's cells and reads back as the edited
// link, a "dat" row writes its initial-data file, and a link a row cannot
// hold is refused with the file left as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "files/batch_csv.hpp"
#include "files/files_test_util.hpp"
#include "files/initial_data_file.hpp"
#include "files/link27km.hpp"
#include "files/links_file.hpp"

namespace lks {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Rows of every kind: a quoted name with a comma, a quoted unknown cell, a row
// the reader refuses, a blank line, lower-case and word spellings, a "dat"
// row. `eol` ends every line.
std::string linksText(const std::string& eol, const std::string& header =
                                                  "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,"
                                                  "gain1,gain2,sens1,sens2,availability,polarization,season,owner,zoom,"
                                                  "dat") {
    return header + eol +
           "\"Речь, север\",53.50,27.90,53.70,28.20,15,15,10,10,25,25,30,30,-70,-70,99.999,H,winter,"
           "\"ООО \"\"Связь\"\"\",," + eol +
           "refused,53.5,27.9,,28.2,8,8.2,27,27,30,35,38,38,-85,-86,99.9,V,0,x,," + eol + eol +
           "Минск,53.90,27.40,53.95,27.70,8,8.2,27,27,30,35,38,38,-85,-86,99.99,v,summer, Иванов ,11," + eol +
           "файл,,,,,,,,,,,,,,,,,,,,link.dat" + eol;
}

// The same rows as a spreadsheet in a European locale saves them.
std::string europeanText() {
    return "name;lat1;lon1;lat2;lon2;freq1;freq2;power1;power2;height1;height2;gain1;gain2;sens1;sens2;"
           "availability;polarization;season;owner;zoom;dat\r\n"
           "Речь, север;53,50;27,90;53,70;28,20;15;15;10;10;25;25;30;30;-70;-70;99,999;H;winter;"
           "\"ООО \"\"Связь\"\"\";;\r\n"
           "refused;53,5;27,9;;28,2;8;8,2;27;27;30;35;38;38;-85;-86;99,9;V;0;x;;\r\n;;;\r\n"
           "Минск;53,90;27,40;53,95;27,70;8;8,2;27;27;30;35;38;38;-85;-86;99,99;v;summer; Иванов ;11;\r\n"
           "файл;;;;;;;;;;;;;;;;;;;;link.dat\r\n";
}

// The same text with the given line ends and ways of starting and ending.
std::vector<std::pair<std::string, std::string>> variants() {
    std::string noFinalEnd = linksText("\r\n");
    noFinalEnd.resize(noFinalEnd.size() - 2);
    return {
        {"LF", linksText("\n")},
        {"CR LF", linksText("\r\n")},
        {"BOM, CR LF", "\xEF\xBB\xBF" + linksText("\r\n")},
        {"no line end at the end", noFinalEnd},
        {"blank lines before the header", "\r\n,,\r\n" + linksText("\r\n")},
        {"semicolons, decimal commas", europeanText()},
    };
}

std::vector<std::string> recordsOf(const std::string& text) {
    std::vector<std::string> out;
    for (const CsvLine& r : readCsvLines(text).records) out.emplace_back(r.raw);
    return out;
}

class LinksFileTest : public ::testing::Test {
protected:
    TempDir dir;
    void SetUp() override { writeInitialDataFile(dir.path() / "link.dat", testlinks::link27km()); }
};

TEST_F(LinksFileTest, UneditedFileIsSavedByteForByte) {
    for (const auto& [what, text] : variants()) {
        LinksFile file(text, dir.path());
        EXPECT_EQ(file.rows(), 4u) << what;
        EXPECT_EQ(file.text(), text) << what;
        // Every row written back as it was read changes nothing.
        for (std::size_t row = 0; row < file.rows(); ++row) {
            const BatchLink link = file.link(row);
            if (link.error.empty()) file.replaceLink(row, link.id, false);
        }
        EXPECT_FALSE(file.modified()) << what;
        file.save(dir.path() / "out.csv");
        EXPECT_EQ(readBytes(dir.path() / "out.csv"), text) << what;
        EXPECT_EQ(file.text(), text) << what;
        EXPECT_EQ(readBytes(dir.path() / "link.dat"), formatInitialData(testlinks::link27km())) << what;
    }
}

// Each row on its own reads as the whole file reads it: the same link, the
// same refusal.
TEST_F(LinksFileTest, RowReadsAsTheWholeFileReadsIt) {
    for (const auto& [what, text] : variants()) {
        const LinksFile file(text, dir.path());
        const BatchInput whole = readBatchCsv(text, dir.path());
        ASSERT_EQ(whole.links.size(), file.rows()) << what;
        for (std::size_t row = 0; row < file.rows(); ++row) {
            const BatchLink one = file.link(row);
            EXPECT_EQ(one.name, whole.links[row].name) << what << " row " << row;
            EXPECT_EQ(one.error, whole.links[row].error) << what << " row " << row;
            if (one.error.empty())
                EXPECT_EQ(formatInitialData(one.id), formatInitialData(whole.links[row].id)) << what << " row " << row;
        }
        EXPECT_EQ(file.datFile(3), dir.path() / "link.dat");
        EXPECT_TRUE(file.datFile(0).empty());
    }
}

// A file separated by semicolons reads as its comma form and takes an edit
// in its own form: semicolons, decimal commas.
TEST_F(LinksFileTest, SemicolonFileKeepsItsForm) {
    const BatchInput comma = readBatchCsv(linksText("\r\n"), dir.path());
    LinksFile file(europeanText(), dir.path());
    ASSERT_EQ(file.rows(), comma.links.size());
    for (std::size_t row = 0; row < file.rows(); ++row) {
        const BatchLink link = file.link(row);
        EXPECT_EQ(link.name, comma.links[row].name) << row;
        EXPECT_EQ(link.error, comma.links[row].error) << row;
        EXPECT_EQ(link.firstLine, comma.links[row].firstLine) << row;
        if (link.error.empty()) EXPECT_EQ(formatInitialData(link.id), formatInitialData(comma.links[row].id)) << row;
    }
    InitialData e = file.link(2).id;
    e.station[1].antHeightM = 31.75;
    e.stationName = {"", "Минск; юг", "Минск; юг"};
    file.replaceLink(2, e, false);
    EXPECT_EQ(recordsOf(file.text())[4],
              "\"Минск; юг\";53,90;27,40;53,95;27,70;8;8,2;27;27;31,75;35;38;38;-85;-86;99,99;v;summer; Иванов ;11;");
    EXPECT_EQ(formatInitialData(LinksFile(file.text(), dir.path()).link(2).id), formatInitialData(e));
}

TEST_F(LinksFileTest, EditedCoordinateRowChangesOnlyItsLinksCells) {
    const std::string text = linksText("\r\n");
    LinksFile file(text, dir.path());
    InitialData e = file.link(0).id;
    e.station[1].antHeightM = 31.7;
    e.availabilityPct = 99.995;
    e.season = 0;
    e.mapZoom = 12;
    e.stationName = {"", "Речь, юг", "Речь, юг"};
    e.mapProvider = "Google Maps";  // the map only: not a value of the row
    file.replaceLink(0, e, false);
    EXPECT_TRUE(file.modified());

    const std::vector<std::string> before = recordsOf(text), after = recordsOf(file.text());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t r = 0; r < before.size(); ++r)
        if (r != 1) EXPECT_EQ(after[r], before[r]) << r;
    // Cells by column: the edited ones, the others as they were (quotes kept).
    EXPECT_EQ(after[1],
              "\"Речь, юг\",53.50,27.90,53.70,28.20,15,15,10,10,31.7,25,30,30,-70,-70,99.995,H,summer,"
              "\"ООО \"\"Связь\"\"\",12,");
    EXPECT_EQ(file.text().substr(file.text().size() - 2), "\r\n");

    const BatchInput back = readBatchCsv(file.text(), dir.path());
    ASSERT_TRUE(back.links[0].error.empty()) << back.links[0].error;
    InitialData expected = e;
    expected.mapProvider.clear();
    EXPECT_EQ(formatInitialData(back.links[0].id), formatInitialData(expected));
    EXPECT_EQ(back.links[0].name, "Речь, юг");
    // The other rows read as before.
    const BatchInput first = readBatchCsv(text, dir.path());
    for (std::size_t row = 1; row < back.links.size(); ++row) {
        EXPECT_EQ(back.links[row].error, first.links[row].error);
        EXPECT_EQ(formatInitialData(back.links[row].id), formatInitialData(first.links[row].id));
    }
}

// Numbers are written so that they read back to the same doubles.
TEST_F(LinksFileTest, NumbersReadBackToTheSameDoubles) {
    const double values[] = {0.1 + 0.2, 1e-7, -85.123456789012345, 53.123456789012345, 27.000000000000004,
                             1.0 / 3.0, 99.99999999999999, -0.0};
    for (const double v : values) {
        LinksFile file(linksText("\n"), dir.path());
        InitialData e = file.link(2).id;
        e.station[1].lat = v;
        e.station[2].sensitivityDbm = -v;
        e.station[1].txPowerDbm = v * 1e5;
        file.replaceLink(2, e, false);
        const BatchLink back = readBatchCsv(file.text(), dir.path()).links[2];
        ASSERT_TRUE(back.error.empty()) << back.error;
        EXPECT_EQ(back.id.station[1].lat, v) << v;
        EXPECT_EQ(back.id.station[2].sensitivityDbm, -v) << v;
        EXPECT_EQ(back.id.station[1].txPowerDbm, v * 1e5) << v;
    }
}

TEST_F(LinksFileTest, DatRowWritesItsFileAndKeepsTheRow) {
    const std::string text = linksText("\n");
    LinksFile file(text, dir.path());
    InitialData e = file.link(3).id;
    e.station[2].antHeightM = 62.5;
    e.obstacles.start[0] = 3;
    e.obstacles.height[0] = 15;
    e.obstacles.end[0] = 3.5;
    e.obstacles.kind[0] = 1;
    e.stationName = {"", "Запад-2", "Восток"};
    file.replaceLink(3, e, false);
    EXPECT_EQ(file.text(), text);
    EXPECT_FALSE(file.modified());
    EXPECT_EQ(readBytes(dir.path() / "link.dat"), formatInitialData(e));
    const BatchLink back = readBatchCsv(text, dir.path()).links[3];
    EXPECT_EQ(formatInitialData(back.id), formatInitialData(e));
}

// What a coordinate row cannot hold is refused by name; the file stays.
TEST_F(LinksFileTest, LinkTheRowCannotHoldIsRefused) {
    const std::string plainHeader =
        "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,availability,"
        "polarization,season,owner,zoom,dat";
    const std::string radioOnly = plainHeader.substr(0, plainHeader.size() - 4) + ",radio";
    const struct {
        const char* what;
        std::string header;
        std::function<void(InitialData&)> edit;
        bool radioChanged;
        const char* says;
    } cases[] = {
        {"obstacles", plainHeader, [](InitialData& e) { e.obstacles.height[2] = 10; }, false, "препятствия"},
        {"two names", plainHeader, [](InitialData& e) { e.stationName[2] = "Другая"; }, false, "названия станций"},
        {"zoom out of range", plainHeader, [](InitialData& e) { e.mapZoom = 31; }, false, "zoom"},
        {"radio without its column", plainHeader, [](InitialData& e) { e.radio = RadioChoice{"R", 28}; }, true,
         "столбца radio"},
        {"channel without its column", radioOnly, [](InitialData& e) { e.radio = RadioChoice{"R", 28}; }, true,
         "channelMHz"},
        {"bandwidth", plainHeader, [](InitialData& e) { e.bandwidthMHz = 14; }, false, "ширину спектра"},
        {"spare values", plainHeader, [](InitialData& e) { e.station[0].antHeightM = 5; }, false, "запасные"},
        {"polarization", plainHeader, [](InitialData& e) { e.polarization = "X"; }, false, "поляризация"},
        {"not a number", plainHeader, [](InitialData& e) { e.station[2].freqGHz = NAN; }, false, "Частота"},
    };
    for (const auto& c : cases) {
        std::string text = linksText("\r\n", c.header);
        if (c.header == radioOnly) {
            // No dat column: the "dat" row's cell is now the radio's; drop that row.
            text = text.substr(0, text.find("файл,"));
        }
        LinksFile file(text, dir.path());
        InitialData e = file.link(0).id;
        c.edit(e);
        try {
            file.replaceLink(0, e, c.radioChanged);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const Error& ex) {
            const std::string m = ex.what();
            EXPECT_NE(m.find(c.says), std::string::npos) << c.what << ": " << m;
            EXPECT_NE(m.find("строку 2"), std::string::npos) << c.what << ": " << m;
            EXPECT_EQ(m.find('\n'), std::string::npos) << c.what << ": " << m;
        }
        EXPECT_EQ(file.text(), text) << c.what;
        EXPECT_FALSE(file.modified()) << c.what;
    }
}

// Without a zoom column the map's zoom is a view setting: a zoomed map leaves
// the row as it was, and the row still reads at the default zoom.
TEST_F(LinksFileTest, ZoomWithoutItsColumnIsNotWritten) {
    const std::string noZoom =
        "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,availability,"
        "polarization,season,owner,note,dat";
    const std::string text = linksText("\n", noZoom);
    LinksFile file(text, dir.path());
    InitialData e = file.link(0).id;
    e.mapZoom = 14;
    file.replaceLink(0, e, false);
    EXPECT_EQ(file.text(), text);
    EXPECT_FALSE(file.modified());
    e.station[1].antHeightM += 5;
    file.replaceLink(0, e, false);
    EXPECT_TRUE(file.modified());
    const BatchLink back = LinksFile(file.text(), dir.path()).link(0);
    EXPECT_EQ(back.id.station[1].antHeightM, e.station[1].antHeightM);
    EXPECT_EQ(back.id.mapZoom, kBatchDefaultZoom);
}

// The radio follows the edit where the file has its columns; unchanged, the
// row keeps what it names.
TEST_F(LinksFileTest, RadioCellsFollowTheEdit) {
    const std::string header =
        "name,lat1,lon1,lat2,lon2,freq1,freq2,power1,power2,height1,height2,gain1,gain2,sens1,sens2,availability,"
        "polarization,season,radio,channelMHz";
    const std::string row = "a,53.5,27.9,53.7,28.2,18,18,20,20,20,20,35,35,-80,-80,99.9,V,0,";
    const std::string text = header + "\n" + row + "Generic 18 GHz,28\n";
    const struct {
        const char* what;
        std::optional<RadioChoice> radio;
        bool changed;
        std::string cells;  // the row's last two cells after it
    } cases[] = {
        {"unchanged", std::nullopt, false, "Generic 18 GHz,28"},
        {"another channel", RadioChoice{"Generic 18 GHz", 56}, true, "Generic 18 GHz,56"},
        {"another radio", RadioChoice{"Radio, \"B\"", 7}, true, "\"Radio, \"\"B\"\"\",7"},
        {"none", std::nullopt, true, ","},
    };
    for (const auto& c : cases) {
        LinksFile file(text, dir.path());
        InitialData e = file.link(0).id;
        e.radio = c.radio;
        file.replaceLink(0, e, c.changed);
        EXPECT_EQ(file.text(), header + "\n" + row + c.cells + "\n") << c.what;
        const BatchLink back = readBatchCsv(file.text(), dir.path()).links[0];
        if (c.changed) {
            EXPECT_EQ(back.radioName, c.radio ? c.radio->radio : std::string()) << c.what;
            EXPECT_EQ(back.radioChannelMHz, c.radio ? std::optional<double>(c.radio->channelMHz) : std::nullopt)
                << c.what;
        }
    }
}

// A "dat" row that names a radio of its own: a changed choice goes into the
// file and the row's cells are emptied so that the file's applies.
TEST_F(LinksFileTest, DatRowRadioGoesIntoItsFile) {
    const std::string text = "name,dat,radio,channelMHz\nx,link.dat,Old radio,14\n";
    for (const bool changed : {false, true}) {
        InitialData stored = testlinks::link27km();
        stored.radio = RadioChoice{"Stored", 28};
        writeInitialDataFile(dir.path() / "link.dat", stored);
        LinksFile file(text, dir.path());
        InitialData e = file.link(0).id;
        e.radio = RadioChoice{"New", 56};
        file.replaceLink(0, e, changed);
        InitialData written;
        readInitialDataFile(dir.path() / "link.dat", written);
        ASSERT_TRUE(written.radio);
        EXPECT_EQ(written.radio->radio, changed ? "New" : "Stored");
        EXPECT_EQ(file.text(), changed ? "name,dat,radio,channelMHz\nx,link.dat,,\n" : text);
        EXPECT_EQ(file.modified(), changed);
        const BatchLink back = readBatchCsv(file.text(), dir.path()).links[0];
        EXPECT_EQ(back.radioName, changed ? "New" : "Old radio");
    }
}

// Rows naming their files relative to the links file's folder keep it.
TEST_F(LinksFileTest, SavingElsewhereKeepsRelativeDatPaths) {
    fs::create_directories(dir.path() / "other");
    const std::string relative = linksText("\n");
    {
        LinksFile file(relative, dir.path());
        EXPECT_THROW(file.save(dir.path() / "other" / "net.csv"), Error);
        EXPECT_FALSE(fs::exists(dir.path() / "other" / "net.csv"));
        file.save(dir.path() / "net.csv");
        EXPECT_EQ(readBytes(dir.path() / "net.csv"), relative);
    }
    std::string absolute = relative;
    absolute.replace(absolute.find("link.dat"), 8, (dir.path() / "link.dat").string());
    LinksFile file(absolute, dir.path());
    file.save(dir.path() / "other" / "net.csv");
    EXPECT_EQ(readBytes(dir.path() / "other" / "net.csv"), absolute);
    EXPECT_EQ(file.baseDir(), dir.path() / "other");
}

TEST_F(LinksFileTest, FileWithoutHeaderIsRefused) {
    for (const char* text : {"", "\r\n", " , \n\n", "\xEF\xBB\xBF"}) EXPECT_THROW(LinksFile(text, dir.path()), Error);
}

}  // namespace
}  // namespace lks

// The antenna catalogue: rows read with the radio catalogue's CSV rules,
// pattern files beside it read with it, bad rows refused by line, and the
// gain of an antenna off its axis by its pattern.
#include <gtest/gtest.h>

#include <string>

#include "common/error.hpp"
#include "files/antenna_catalogue.hpp"
#include "files_test_util.hpp"

namespace lks {
namespace {

TEST(AntennaCatalogue, RowsWithReferenceAndFilePatterns) {
    const std::string text =
        "\xEF\xBB\xBF# antennas\n"
        "antenna,minGHz,maxGHz,gainDbi,pattern\n"
        "\"Dish 0.6 m, HP\",17.7,19.7,38.5,F.699\n"
        "\n"
        "Dish 1.2 m,5.925,6.425,36,f.1245\n"
        "# a comment\n"
        "Flat panel,10,11,30,patterns/panel.adf\n"
        "Dish 3 m,5.925,6.425,44.5,/abs/dish.msi\n";
    // Parsing only builds the paths of pattern files and opens none, so /cat need not exist.
    const AntennaCatalogue c = parseAntennaCatalogue(text, "ant.csv", "/cat");
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(c[0].antenna, "Dish 0.6 m, HP");
    EXPECT_EQ(c[0].kind, AntennaPatternKind::f699);
    EXPECT_EQ(c[0].line, 3u);
    EXPECT_DOUBLE_EQ(c[0].gainDbi, 38.5);
    // The name of a reference pattern is matched in any letter case, here "f.1245"; antenna names
    // below must match exactly.
    EXPECT_EQ(c[1].kind, AntennaPatternKind::f1245);
    EXPECT_EQ(c[1].line, 5u);
    EXPECT_EQ(c[2].kind, AntennaPatternKind::file);
    EXPECT_EQ(c[2].patternFile, std::filesystem::path("/cat/patterns/panel.adf"));
    // An absolute path is kept and not joined to the catalogue's folder.
    EXPECT_EQ(c[3].patternFile, std::filesystem::path("/abs/dish.msi"));
    EXPECT_TRUE(c[1].covers(6.2));
    EXPECT_FALSE(c[1].covers(7));
    // The result points into the catalogue, so it is valid only as long as c is.
    EXPECT_EQ(findAntenna(c, "Flat panel"), &c[2]);
    EXPECT_EQ(findAntenna(c, "flat panel"), nullptr);
}

TEST(AntennaCatalogue, EuropeanSpreadsheet) {
    // With semicolons between the fields a comma is the decimal mark: 5,925 reads as 5.925.
    const AntennaCatalogue c =
        parseAntennaCatalogue("antenna;minGHz;maxGHz;gainDbi;pattern\nDish;5,925;6,425;38,2;F.699\n", "eu.csv", ".");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_DOUBLE_EQ(c[0].minGHz, 5.925);
    EXPECT_DOUBLE_EQ(c[0].gainDbi, 38.2);
}

TEST(AntennaCatalogue, BadRowsRefusedByLine) {
    const std::string head = "antenna,minGHz,maxGHz,gainDbi,pattern\n";
    const std::pair<std::string, std::string> cases[] = {
        {"antenna,minGHz,maxGHz,gainDbi\n", "строка 1: в заголовке нет столбцов pattern"},
        {"", "пуст: нет строки заголовка"},
        {head + "A,5,6,30\n", "строка 2: 4 поля, в заголовке 5"},
        {head + "A,5,6,30,F.699\nA,7,8,30,F.699\n", "строка 3: антенна «A» уже описана в строке 2"},
        {head + "A,6,5,30,F.699\n", "строка 2: maxGHz должно быть больше minGHz"},
        {head + "A,5,6,90,F.699\n", "строка 2: столбец gainDbi = 90: допустимо от -20 до 80"},
        {head + "A,5,6,abc,F.699\n", "строка 2: столбец gainDbi: «abc» не является числом"},
        {head + "A,5,6,30,\n", "строка 2: пустой столбец pattern"},
        {head + ",5,6,30,F.699\n", "строка 2: пустое имя антенны"},
        {head + "\"A,5,6,30,F.699\n", "строка 2: поле открыто кавычкой"},
    };
    for (const auto& [text, part] : cases) {
        // Stays empty if nothing is thrown, and then both searches below fail.
        std::string message;
        try {
            parseAntennaCatalogue(text, "c.csv", ".");
        } catch (const Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("Каталог антенн «c.csv»"), std::string::npos) << text;
        EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

// The horizontal cut falls evenly by 40 dB over 180° and the vertical one by 40 dB over 90°. The
// cross-polar cut is 27 dB down on the axis. The file's own gain is 30 dBi, unlike the 31 dBi of
// the first catalogue row, so a test can tell which of the two is used.
const char* const kPanel =
    "ANTMAN:,T\nMODNUM:,P\nGUNITS:,DBI/DBR\nMDGAIN:,30\n"
    "PATCUT:,H\nPOLARI:,V/V\nNUPOIN:,3\n-180,-40\n0,0\n180,-40\n"
    "PATCUT:,H\nPOLARI:,V/H\nNUPOIN:,3\n-180,-60\n0,-27\n180,-60\n"
    "PATCUT:,V\nPOLARI:,V/V\nNUPOIN:,3\n-90,-40\n0,0\n90,-40\n";

TEST(AntennaCatalogue, PatternFilesReadBesideTheCatalogue) {
    test::TempDir dir;
    // writeBytes does not create folders, so this one must exist first.
    std::filesystem::create_directories(dir.path() / "p");
    test::writeBytes(dir.path() / "p" / "panel.adf", kPanel);
    test::writeBytes(dir.path() / "ant.csv",
                     "antenna,minGHz,maxGHz,gainDbi,pattern\n"
                     "Panel,10,11,31,p/panel.adf\nPanel B,10,11,30,p/../p/panel.adf\nDish,17,19,38,F.699\n");
    // Unlike parsing alone, this also reads the pattern files, with paths taken from the
    // catalogue's folder.
    const AntennaCatalogue c = readAntennaCatalogue(dir.path() / "ant.csv");
    ASSERT_EQ(c.size(), 3u);
    ASSERT_TRUE(c[0].pattern.has_value());
    EXPECT_EQ(c[0].pattern->name, "T P");
    EXPECT_FALSE(c[2].pattern.has_value());

    // The file's shape at the catalogue's gain: 31 dBi less 40·(18/180) dB.
    const AntennaGain g = antennaGain(c[0], 10.5, 18, 18, 0);
    // 40·18/180 is 4 dB, so the gain is 27 dBi; with the file's own gain it would be 26.
    EXPECT_NEAR(g.gainDbi, 31 - 4, 1e-9);
    EXPECT_TRUE(g.xpdFromFile);
    EXPECT_NEAR(g.xpdDb, 27, 1e-12);
    EXPECT_FALSE(g.reference.has_value());
    // Cross-polar on the axis: 31 less the mean of 27 and 27 gives 4 dBi.
    EXPECT_NEAR(antennaGain(c[0], 10.5, 0, 0, 0, true).gainDbi, 31 - 0.5 * (27 + 27), 1e-9);
    // 12 GHz is outside the row's 10 to 11 GHz: the gain is still given, with a flag.
    EXPECT_TRUE(antennaGain(c[0], 12, 0, 0, 0).frequencyOutsideRange);

    // A reference pattern: F.699 at the whole angle; cross-polar less the default XPD.
    const AntennaGain r = antennaGain(c[2], 18, 5, 3, 4);
    // The angles 3 and 4 in the two planes go with a whole angle of 5, since 9 + 16 = 25.
    ASSERT_TRUE(r.reference.has_value());
    EXPECT_DOUBLE_EQ(r.gainDbi, f699Gain(f699Params(38, 18), 5).gainDbi);
    EXPECT_DOUBLE_EQ(antennaGain(c[2], 18, 5, 3, 4, true).gainDbi, r.gainDbi - defaultXpdDb(38));

    // A pattern file missing or bad: the catalogue's line and the file named.
    test::writeBytes(dir.path() / "bad.csv", "antenna,minGHz,maxGHz,gainDbi,pattern\n# x\nGone,10,11,30,gone.msi\n");
    try {
        readAntennaCatalogue(dir.path() / "bad.csv");
        // Without this the test would pass when nothing is thrown, as the checks are all in the
        // catch block.
        FAIL() << "a missing pattern file was accepted";
    } catch (const Error& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("bad.csv», строка 3: "), std::string::npos) << m;
        EXPECT_NE(m.find("gone.msi"), std::string::npos) << m;
    }
    // A row of the catalogue parsed without its file read: refused, not guessed.
    const AntennaCatalogue unread = parseAntennaCatalogue("antenna,minGHz,maxGHz,gainDbi,pattern\nP,10,11,30,x.adf\n", "u", ".");
    // The row names a pattern file, but its pattern is still empty because only the text was
    // parsed.
    EXPECT_THROW(antennaGain(unread[0], 10.5, 1, 1, 0), Error);
}

}  // namespace
}  // namespace lks

// Pattern files of antenna makers: the NSMA standard format and the MSI
// Planet text read into cuts in dBi, and bad files refused by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "files/antenna_files.hpp"
#include "files_test_util.hpp"

namespace lks {
namespace {

// A dish of 38 dBi at 6 GHz: co- and cross-polar cuts in both planes (the
// cross-polar ones 30 dB down at boresight), a spherical cut not read, CRLF
// line ends and trailing commas as makers write them.
const char* const kNsma =
    "REVNUM:,NSMA WG16.99.050\r\n"
    "REVDAT:,19990520\r\n"
    "ANTMAN:,Test Antennas, Inc.,\r\n"
    "MODNUM:,PA6-65\r\n"
    "DESCR1:,2 m dish, single polarised\r\n"
    "LOWFRQ:,5925\r\n"
    "HGHFRQ:,6425\r\n"
    "GUNITS:,DBI/DBR\r\n"
    "MDGAIN:,38.0\r\n"
    "AZWIDT:,1.7\r\n"
    "PATTYP:,ENVELOPE\r\n"
    "NOFREQ:,1\r\n"
    "PATFRE:,6175\r\n"
    "NUMCUT:,5\r\n"
    "PATCUT:,H\r\n"
    "POLARI:,V/V\r\n"
    "NUPOIN:,5\r\n"
    "FSTLST:,-180,180\r\n"
    "-180,-70,\r\n"
    "-10,-30,\r\n"
    "0,0,\r\n"
    "10,-30,\r\n"
    "180,-70,\r\n"
    "PATCUT:,H\r\n"
    "POLARI:,V/H\r\n"
    "NUPOIN:,3\r\n"
    "FSTLST:,-180,180\r\n"
    "-180,-80,\r\n"
    "0,-30,\r\n"
    "180,-80,\r\n"
    "PATCUT:,EL\r\n"
    "POLARI:,V/V\r\n"
    "NUPOIN:,3\r\n"
    "FSTLST:,-90,90\r\n"
    "-90,-60,\r\n"
    "20,-40,\r\n"
    "0,0,\r\n"
    "PATCUT:,45\r\n"
    "POLARI:,V/V\r\n"
    "NUPOIN:,2\r\n"
    "0,0,\r\n"
    "90,-50,\r\n"
    "PATCUT:,V\r\n"
    "POLARI:,H/V\r\n"
    "NUPOIN:,2\r\n"
    "0,-31,\r\n"
    "90,-75,\r\n"
    "ENDFIL:,EOF\r\n";

TEST(AntennaFiles, NsmaCutsInDbi) {
    const MeasuredPattern m = parseNsmaPattern(kNsma, "pa6.adf");
    EXPECT_EQ(m.name, "Test Antennas, Inc. PA6-65");
    EXPECT_DOUBLE_EQ(m.gainDbi, 38);
    EXPECT_DOUBLE_EQ(m.lowMHz, 5925);
    EXPECT_DOUBLE_EQ(m.highMHz, 6425);
    ASSERT_EQ(m.cuts.size(), 4u);  // the spherical cut is not one of the planes
    const PatternCut* h = m.cut(CutPlane::horizontal, false);
    const PatternCut* hx = m.cut(CutPlane::horizontal, true);
    const PatternCut* v = m.cut(CutPlane::vertical, false);
    ASSERT_TRUE(h && hx && v && m.cut(CutPlane::vertical, true));
    EXPECT_DOUBLE_EQ(h->freqMHz, 6175);
    // −180 is 180: one point at the back.
    EXPECT_EQ(h->angleDeg, (std::vector<double>{-10, 0, 10, 180}));
    EXPECT_EQ(h->gainDbi, (std::vector<double>{8, 38, 8, -32}));
    // The vertical points sorted by angle.
    EXPECT_EQ(v->angleDeg, (std::vector<double>{-90, 0, 20}));
    EXPECT_DOUBLE_EQ(cutGain(*v, 10).gainDbi, 18);
    EXPECT_NEAR(*measuredXpdDb(m), 30, 1e-12);
}

TEST(AntennaFiles, NsmaGainUnits) {
    // Gain in dBd: 35.85 dBd is 38 dBi; cuts in absolute dBd raised by 2.15 too.
    const std::string text =
        "ANTMAN:,A\nMODNUM:,B\nGUNITS:,DBD/DBD\nMDGAIN:,35.85\nPATCUT:,AZ\nPOLARI:,H/H\nNUPOIN:,2\n0,35.85\n90,5.85\n";
    const MeasuredPattern m = parseNsmaPattern(text, "d.adf");
    EXPECT_NEAR(m.gainDbi, 38, 1e-12);
    EXPECT_NEAR(m.cuts.at(0).gainDbi.at(1), 8, 1e-12);
}

TEST(AntennaFiles, NsmaCutsOfSeveralFrequencies) {
    // Two frequencies: the cut nearest to the one asked for.
    const std::string text =
        "GUNITS:,DBI/DBR\nMDGAIN:,38\nNOFREQ:,2\n"
        "PATFRE:,5950\nPATCUT:,H\nPOLARI:,V/V\nNUPOIN:,2\n0,0\n180,-60\n"
        "PATFRE:,6400\nPATCUT:,H\nPOLARI:,V/V\nNUPOIN:,2\n0,0\n180,-70\nENDFIL:EOF\nnot read\n";
    const MeasuredPattern m = parseNsmaPattern(text, "f.adf");
    ASSERT_EQ(m.cuts.size(), 2u);
    EXPECT_DOUBLE_EQ(m.cut(CutPlane::horizontal, false, 6000)->freqMHz, 5950);
    EXPECT_DOUBLE_EQ(m.cut(CutPlane::horizontal, false, 6300)->freqMHz, 6400);
    EXPECT_NEAR(measuredGain(m, 180, 0, false, 6300).gainDbi, -32, 1e-9);
}

// An MSI file of a 38 dBi dish: GAIN in dBd, attenuation 0.5 dB a degree up
// to 60 dB, vertical angles growing downwards.
std::string msiText(const std::string& gainLine) {
    std::string t = "NAME PA6 test\nMAKE Test Antennas\nFREQUENCY 6175\nH_WIDTH 1.7\n" + gainLine + "\nTILT 0\n";
    t += "HORIZONTAL 360\n";
    for (int a = 0; a < 360; ++a) t += std::to_string(a) + " " + std::to_string(std::min(60.0, 0.5 * std::min(a, 360 - a))) + "\n";
    t += "VERTICAL 360\n";
    for (int a = 0; a < 360; ++a) t += std::to_string(a) + "\t" + std::to_string(a == 2 ? 10.0 : a == 358 ? 20.0 : std::min(60.0, 0.5 * std::min(a, 360 - a))) + "\n";
    return t;
}

TEST(AntennaFiles, MsiCutsInDbi) {
    const MeasuredPattern m = parseMsiPattern(msiText("GAIN 35.85 dBd"), "pa6.msi");
    EXPECT_EQ(m.name, "PA6 test");
    EXPECT_NEAR(m.gainDbi, 38, 1e-12);
    ASSERT_EQ(m.cuts.size(), 2u);
    const PatternCut* h = m.cut(CutPlane::horizontal, false);
    const PatternCut* v = m.cut(CutPlane::vertical, false);
    ASSERT_TRUE(h && v);
    EXPECT_EQ(h->angleDeg.size(), 360u);
    EXPECT_NEAR(cutGain(*h, 10).gainDbi, 33, 1e-9);
    EXPECT_NEAR(cutGain(*h, -10.5).gainDbi, 32.75, 1e-9);
    EXPECT_NEAR(cutGain(*h, 179.5).gainDbi, -22, 1e-9);  // across the back
    // 2° below the horizon is elevation −2; 358 (2° above) is +2.
    EXPECT_NEAR(cutGain(*v, -2).gainDbi, 28, 1e-9);
    EXPECT_NEAR(cutGain(*v, 2).gainDbi, 18, 1e-9);
    // A gain without its unit is in dBd; in dBi as given.
    EXPECT_NEAR(parseMsiPattern(msiText("GAIN 35.85"), "x.msi").gainDbi, 38, 1e-12);
    EXPECT_NEAR(parseMsiPattern(msiText("GAIN 38 dBi"), "x.msi").gainDbi, 38, 1e-12);
    EXPECT_NEAR(parseMsiPattern(msiText("GAIN 38dBi"), "x.msi").gainDbi, 38, 1e-12);
}

TEST(AntennaFiles, ReadByExtension) {
    test::TempDir dir;
    test::writeBytes(dir.path() / "a.adf", kNsma);
    test::writeBytes(dir.path() / "b.pln", msiText("GAIN 38 dBi"));
    test::writeBytes(dir.path() / "c.txt", kNsma);
    EXPECT_EQ(readAntennaPatternFile(dir.path() / "a.adf").cuts.size(), 4u);
    EXPECT_EQ(readAntennaPatternFile(dir.path() / "b.pln").name, "PA6 test");
    EXPECT_EQ(readAntennaPatternFile(dir.path() / "c.txt").name, "Test Antennas, Inc. PA6-65");
    EXPECT_THROW(readAntennaPatternFile(dir.path() / "missing.adf"), Error);
}

struct BadFile {
    bool nsma;
    std::string text;
    std::string message;  // a part of the error
};

TEST(AntennaFiles, BadFilesRefusedByLine) {
    const std::string head = "GUNITS:,DBI/DBR\nMDGAIN:,38\n";
    const BadFile cases[] = {
        {true, "PATCUT:,H\nPOLARI:,V/V\nNUPOIN:,1\n0,0\n", "нет усиления антенны (MDGAIN)"},
        {true, head + "PATCUT:,H\nNUPOIN:,2\n0,0\nabc,-10\n", "строка 6: угол «abc» не является числом"},
        {true, head + "PATCUT:,H\nNUPOIN:,3\n0,0\n10,-10\nPATCUT:,V\nNUPOIN:,1\n0,0\n", "строка 7: в разрезе со строки 3 2 точек, а NUPOIN = 3"},
        {true, head + "PATCUT:,H\nNUPOIN:,1\n0,0\n10,-10\n", "строка 6: в разрезе со строки 3 больше точек"},
        {true, head + "PATCUT:,H\nNUPOIN:,3\n0,0\n10,-10\n10,-12\n", "строка 7: угол 10° в разрезе повторяется"},
        {true, head + "PATCUT:,H\nNUPOIN:,2\n0,0\n400,-10\n", "строка 6: угол 400° вне"},
        {true, "GUNITS:,DB/DBR\nMDGAIN:,38\n", "строка 1: единицы GUNITS «DB/DBR»"},
        {true, head + "0,0\n", "строка 3: строка «0,0» вне разреза"},
        {true, head + "PATCUT:,H\nPOLARI:,V/H\nNUPOIN:,1\n0,-30\n", "нет ни горизонтального, ни вертикального разреза"},
        {true, head + "PATCUT:,H\nNUPOIN:,2.5\n", "строка 4: NUPOIN = 2.5"},
        {true, head + "PATCUT:,H\nPOLARI:,V/V\n0,0\n", "строка 5: точки разреза со строки 3 без их числа (NUPOIN)"},
        {false, "NAME x\nGAIN 38 dBx\nHORIZONTAL 1\n0 0\n", "строка 2: единицы усиления «dBx»"},
        {false, "NAME x\nGAIN 38\nHORIZONTAL 3\n0 0\n1 0.5\nVERTICAL 1\n0 0\n", "строка 6: в разрезе со строки 3 2 точек, а объявлено 3"},
        {false, "NAME x\nGAIN 38\nHORIZONTAL 2\n0 0\n1 1,5\n", "строка 5: ослабление «1,5» не является числом"},
        {false, "NAME x\nGAIN 38\n", "нет ни горизонтального"},
        {false, "NAME x\nHORIZONTAL 1\n0 0\n", "нет усиления антенны (GAIN)"},
    };
    for (const BadFile& c : cases) {
        std::string message;
        try {
            if (c.nsma) parseNsmaPattern(c.text, "bad");
            else parseMsiPattern(c.text, "bad");
        } catch (const Error& e) {
            message = e.what();
        }
        EXPECT_NE(message.find("Файл диаграммы антенны «bad»"), std::string::npos) << c.text;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace lks

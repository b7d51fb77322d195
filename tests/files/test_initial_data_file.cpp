#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "common/numbers.hpp"
#include "files/initial_data_file.hpp"
#include "files/presets.hpp"
#include "files_test_util.hpp"

using namespace lks;
using lks::test::TempDir;
using lks::test::writeBytes;

namespace {

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// Every double of the instance, in file order.
std::vector<double*> numbers(InitialData& d) {
    std::vector<double*> v;
    for (int i : {1, 2}) v.push_back(&d.station[i].lat), v.push_back(&d.station[i].lon);
    for (int i : {1, 2}) v.push_back(&d.station[i].freqGHz);
    for (int i : {1, 2}) v.push_back(&d.station[i].txPowerDbm);
    for (int i : {1, 2}) v.push_back(&d.station[i].antHeightM);
    for (int i : {1, 2}) v.push_back(&d.station[i].antGainDbi);
    for (int i : {1, 2}) v.push_back(&d.station[i].sensitivityDbm);
    v.push_back(&d.availabilityPct);
    for (auto* col : {&d.obstacles.start, &d.obstacles.height, &d.obstacles.end, &d.obstacles.kind})
        for (auto& x : *col) v.push_back(&x);
    v.push_back(&d.bandwidthMHz);
    v.push_back(&d.signalBase);
    auto& s0 = d.station[0];
    for (double* p : {&s0.lat, &s0.lon, &s0.txPowerDbm, &s0.antHeightM, &s0.antGainDbi}) v.push_back(p);
    v.push_back(&d.spareValue);
    return v;
}

void expectSame(InitialData a, InitialData b) {
    EXPECT_EQ(a.mapProvider, b.mapProvider);
    EXPECT_EQ(a.mapZoom, b.mapZoom);
    EXPECT_EQ(a.season, b.season);
    EXPECT_EQ(a.polarization, b.polarization);
    EXPECT_EQ(a.stationName[1], b.stationName[1]);
    EXPECT_EQ(a.stationName[2], b.stationName[2]);
    auto na = numbers(a), nb = numbers(b);
    for (std::size_t i = 0; i < na.size(); ++i) EXPECT_EQ(bits(*na[i]), bits(*nb[i])) << "number " << i;
}

// Values a file can hold that are easy to get wrong: the fields of the range
// table at and just inside their bounds, the other numbers anywhere among the
// finite doubles.
InitialData awkward() {
    InitialData d;
    d.mapProvider = "OpenStreetMap Standard";
    d.mapZoom = 19;
    d.season = 200;
    d.polarization = " V ";
    d.stationName[1] = "  Ст. №1 ";
    d.stationName[2] = "";
    const double inRange[] = {0.1, 1.0 / 3, -0.0, 1e-300, 0.03, std::nextafter(50.0, 0.0), 0, 70,
                              5e-324 /* above the open 0 */, 8000, -10, std::nextafter(1.0, 2.0), -150, -97,
                              99.999};
    const double odd[] = {1.7976931348623157e308, 5e-324, -2.2250738585072014e-308, 123456789012345678.0,
                          54.927142, -97};
    std::mt19937_64 rng(2001);
    auto ptrs = numbers(d);
    for (std::size_t i = 0; i < ptrs.size(); ++i) {
        if (i < std::size(inRange)) {
            *ptrs[i] = inRange[i];
        } else if (i - std::size(inRange) < std::size(odd)) {
            *ptrs[i] = odd[i - std::size(inRange)];
        } else {
            double v;
            do v = std::bit_cast<double>(rng()); while (!std::isfinite(v));
            *ptrs[i] = v;
        }
    }
    return d;
}

InitialData readText(const std::string& text) {
    InitialData d;
    readInitialData(text, d, "test.dat");
    return d;
}

// The 69 lines of the writer, without their CR LF.
std::vector<std::string> lines(const InitialData& d) {
    std::string s = formatInitialData(d);
    std::vector<std::string> out;
    for (std::size_t b = 0, e; (e = s.find("\r\n", b)) != std::string::npos; b = e + 2) out.push_back(s.substr(b, e - b));
    return out;
}

std::string join(const std::vector<std::string>& ls, const char* eol = "\r\n") {
    std::string s;
    for (const auto& l : ls) s += l + eol;
    return s;
}

}  // namespace

TEST(InitialDataFile, SavingAndReadingBackIsBitExact) {
    TempDir dir;
    InitialData d = awkward();
    auto path = dir.path() / "link.dat";
    writeInitialDataFile(path, d);
    InitialData back;
    readInitialDataFile(path, back);
    expectSame(d, back);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"link.dat"});  // no temporary left behind
}

TEST(InitialDataFile, WriterLayout) {
    InitialData d;
    applyPreset(d, 0);
    d.mapZoom = -3;
    d.season = 1;
    auto ls = lines(d);
    ASSERT_EQ(ls.size(), 69u);
    EXPECT_EQ(ls[0], "");          // empty mapProvider
    EXPECT_EQ(ls[1], "-3");
    EXPECT_EQ(ls[2], " 5.4927142000000003E+001");  // lat of station 1
    EXPECT_EQ(ls[3], " 3.6614685000000001E+001");  // lon of station 1
    EXPECT_EQ(ls[4], " 5.5100200000000001E+001");  // lat of station 2
    EXPECT_EQ(ls[6], " 1.5200000000000000E-001");  // freq 1
    EXPECT_EQ(ls[14], "-9.7000000000000000E+001");  // sensitivity 1
    EXPECT_EQ(ls[16], "1");
    EXPECT_EQ(ls[18], "V");
    EXPECT_EQ(ls[67], "МВ1");
    EXPECT_EQ(ls[68], "МВ2");
    std::string s = formatInitialData(d);
    EXPECT_EQ(s.substr(s.size() - 2), "\r\n");
    EXPECT_EQ(s.find('\n'), s.find("\r\n") + 1);
}

TEST(InitialDataFile, ReadingRules) {
    InitialData base;
    applyPreset(base, 2);
    base.mapProvider = "Google Maps";
    auto ls = lines(base);

    const struct { const char* what; int line; std::string text; double lat1; } cases[] = {
        {"leading blanks", 3, "   55.75", 55.75},
        {"tab and unit after", 3, "\t55.75 град", 55.75},
        {"any decimal form", 3, "5575e-2", 55.75},
        {"integer form", 3, "55", 55},
        {"empty lines before a number", 3, "\r\n\r\n  \r\n55.75", 55.75},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto v = ls;
        v[c.line - 1] = c.text;
        InitialData d = readText(join(v));
        EXPECT_EQ(d.station[1].lat, c.lat1);
        EXPECT_EQ(d.station[2].lat, base.station[2].lat);
        EXPECT_EQ(d.stationName[2], base.stationName[2]);
    }

    // Texts are the rest of the line, blanks included; LF alone also ends a line.
    auto v = ls;
    v[0] = "  Google Maps ";
    v[68] = "СМВ 2\t";
    InitialData d = readText(join(v, "\n"));
    EXPECT_EQ(d.mapProvider, "  Google Maps ");
    EXPECT_EQ(d.stationName[2], "СМВ 2\t");
    EXPECT_EQ(d.station[2].lon, base.station[2].lon);

    // mapZoom keeps the lowest 32 bits, season the lowest byte.
    v = ls;
    v[1] = "4294967311";   // 2^32 + 15
    v[16] = "258 зима";    // 256 + 2
    d = readText(join(v));
    EXPECT_EQ(d.mapZoom, 15);
    EXPECT_EQ(d.season, 2);
    // Any integer is kept as stored, inside the map's levels or not (the map
    // clamps it where it is set); -2147483648 is 2^31 read back signed.
    const struct { const char* text; std::int32_t zoom; } zooms[] = {
        {"1", 1}, {"19", 19}, {"0", 0}, {"-3", -3}, {"99", 99}, {"2147483648", -2147483647 - 1},
    };
    for (const auto& z : zooms) {
        SCOPED_TRACE(z.text);
        v[1] = z.text;
        const InitialData read = readText(join(v));
        EXPECT_EQ(read.mapZoom, z.zoom);
        // written back as the format writes it
        EXPECT_EQ(lines(read)[1], std::to_string(z.zoom));
        EXPECT_EQ(lines(read)[2], v[2]);
    }
}

// Numbers no field can take are refused by name and line; the field keeps
// its old value and every other value of the file is read.
TEST(InitialDataFile, NonFiniteAndOutOfRangeValuesAreRefusedByName) {
    InitialData preset;
    applyPreset(preset, 3);
    const auto ls = lines(preset);
    const struct {
        int line;
        const char* text;
        const char* message;
    } cases[] = {
        {3, "nan", "строка 3: Широта (ст. 1) = NaN: допустимо от -72 до 83"},
        {3, "1e300", "строка 3: Широта (ст. 1) = 1E300: допустимо от -72 до 83"},
        {4, "-INF", "строка 4: Долгота (ст. 1) = -Inf: допустимо от -180 до 180 (не включая)"},
        {6, "180", "строка 6: Долгота (ст. 2) = 180"},
        {7, "60", "строка 7: Частота, ГГц (ст. 1) = 60: допустимо от 0.03 до 50"},
        {12, "0", "строка 12: Высота ант., м (ст. 2) = 0: допустимо от 0 (не включая) до 8000"},
        {15, "+Inf", "строка 15: Реал. чувств., дБм (ст. 1) = Inf"},
        {18, "NaN", "строка 18: Доступн., % времени = NaN: допустимо от 0.001 до 99.999"},
        {20, "inf", "строка 20: Препятствие 1, начало, км = Inf: допустимо конечное число"},
        {39, "-nan", "строка 39: Препятствие 10, высота, м = NaN: допустимо конечное число"},
        {60, "inf", "строка 60: Ширина спектра, МГц = Inf: допустимо конечное число"},
        {62, "nan", "строка 62: Резервный слот станции, широта = NaN: допустимо конечное число"},
        {67, "-inf", "строка 67: Резервное значение = -Inf: допустимо конечное число"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        auto v = ls;
        v[c.line - 1] = c.text;
        InitialData d = awkward();
        InitialData old = d;
        try {
            readInitialData(join(v), d, "bad.dat");
            ADD_FAILURE() << "accepted";
        } catch (const RefusedValueError& e) {
            EXPECT_EQ(e.line(), c.line);
            EXPECT_NE(std::string(e.what()).find(std::string("Файл \"bad.dat\", ") + c.message), std::string::npos)
                << e.what();
        }
        // Everything read but the refused value.
        auto now = numbers(d);
        auto before = numbers(old);
        const auto fresh = numbers(preset);
        const int firstNumberLine = 3;
        for (std::size_t i = 0; i < now.size(); ++i) {
            const int line = static_cast<int>(i) + firstNumberLine + (i >= 14 ? 1 : 0) + (i >= 15 ? 1 : 0);
            const double expected = line == c.line ? *before[i] : *fresh[i];
            EXPECT_EQ(bits(*now[i]), bits(expected)) << "line " << line;
        }
        EXPECT_EQ(d.mapZoom, c.line == 2 ? old.mapZoom : preset.mapZoom);
        EXPECT_EQ(d.stationName[2], preset.stationName[2]);
    }

    // Several refused values: one message naming each, in file order; a bad
    // token still stops the reading where it stands.
    auto v = ls;
    v[2] = "nan";
    v[17] = "101";
    v[66] = "inf";
    InitialData d = awkward();
    try {
        readInitialData(join(v), d, "bad.dat");
        ADD_FAILURE() << "accepted";
    } catch (const RefusedValueError& e) {
        EXPECT_EQ(e.line(), 3);
        EXPECT_STREQ(e.what(),
                     "Файл \"bad.dat\", строка 3: Широта (ст. 1) = NaN: допустимо от -72 до 83; "
                     "строка 18: Доступн., % времени = 101: допустимо от 0.001 до 99.999; "
                     "строка 67: Резервное значение = Inf: допустимо конечное число");
    }
    EXPECT_EQ(d.stationName[1], preset.stationName[1]);
    v[9] = "abc";
    EXPECT_THROW(
        {
            try {
                readInitialData(join(v), d, "bad.dat");
            } catch (const RefusedValueError&) {
                ADD_FAILURE() << "the bad token was passed over";
            }
        },
        InvalidNumberError);
}



// Where the text ends, and what stops a load.
TEST(InitialDataFile, EndOfFileAndInvalidNumbers) {
    InitialData preset;
    applyPreset(preset, 3);
    auto ls = lines(preset);

    // 19 lines: everything up to polarization stored, then the error at line 20.
    {
        InitialData d = awkward();
        InitialData old = d;
        std::vector<std::string> head(ls.begin(), ls.begin() + 19);
        try {
            readInitialData(join(head), d, "short.dat");
            FAIL() << "no error";
        } catch (const InvalidNumberError& e) {
            EXPECT_EQ(e.line(), 20);
            EXPECT_NE(std::string(e.what()).find("short.dat"), std::string::npos);
            EXPECT_NE(std::string(e.what()).find("20"), std::string::npos);
        }
        EXPECT_EQ(d.polarization, "V");
        EXPECT_EQ(d.availabilityPct, 99.9);
        EXPECT_EQ(d.mapZoom, 13);
        EXPECT_EQ(bits(d.obstacles.start[0]), bits(old.obstacles.start[0]));  // later fields keep old values
        EXPECT_EQ(d.stationName[1], old.stationName[1]);
    }
    // "abc" where a number belongs: fields before it are new, the rest old.
    {
        InitialData d = awkward();
        InitialData old = d;
        auto v = ls;
        v[9] = "abc";  // line 10: txPowerDbm of station 2
        try {
            readInitialData(join(v), d, "bad.dat");
            FAIL() << "no error";
        } catch (const InvalidNumberError& e) {
            EXPECT_EQ(e.line(), 10);
            EXPECT_NE(std::string(e.what()).find("abc"), std::string::npos);
        }
        EXPECT_EQ(d.station[1].txPowerDbm, 22);
        EXPECT_EQ(bits(d.station[2].txPowerDbm), bits(old.station[2].txPowerDbm));
    }
    // A number glued to its unit is one token and not a number; so is a comma.
    for (const char* bad : {"30дБм", "1,5"}) {
        auto v = ls;
        v[8] = bad;
        EXPECT_THROW(readText(join(v)), InvalidNumberError) << bad;
    }
    // A zoom that is not an integer.
    for (const char* bad : {"9.5", "abc", "1e1"}) {
        auto v = ls;
        v[1] = bad;
        EXPECT_THROW(readText(join(v)), InvalidNumberError) << bad;
    }
    // Ctrl-Z ends the file: the texts after it read empty.
    {
        std::vector<std::string> v(ls.begin(), ls.begin() + 67);
        std::string text = join(v) + "\x1a" + "ММВ1\r\nММВ2\r\n";
        InitialData d = readText(text);
        EXPECT_EQ(d.stationName[1], "");
        EXPECT_EQ(d.stationName[2], "");
        EXPECT_EQ(d.station[1].freqGHz, 42);
    }
    {
        // Line 60 (bandwidth) is the last: a trailing empty line makes line 61 read 0,
        // then line 62 finds the end with nothing before it.
        std::vector<std::string> v(ls.begin(), ls.begin() + 60);
        InitialData d = awkward();
        EXPECT_THROW(readInitialData(join(v) + "\r\n", d, "x.dat"), InvalidNumberError);
        EXPECT_EQ(d.signalBase, 0);
        v.back() = "7\x1a garbage";
        d = awkward();
        EXPECT_THROW(readInitialData(join(v), d, "x.dat"), InvalidNumberError);
        EXPECT_EQ(d.bandwidthMHz, 7);
    }
    // Past the end an integer reads 0 without an error; a number does not.
    {
        InitialData d = awkward();
        EXPECT_THROW(readInitialData("Google Maps\r\n", d, "x.dat"), InvalidNumberError);
        EXPECT_EQ(d.mapProvider, "Google Maps");
        EXPECT_EQ(d.mapZoom, 0);
    }
}

TEST(InitialDataFile, OpeningClearsObstaclesEvenWhenTheFileIsMissing) {
    TempDir dir;
    InitialData d = awkward();
    EXPECT_FALSE(openInitialDataFile(dir.path() / "missing.dat", d));
    EXPECT_EQ(d.obstacles.start[0], 0);
    EXPECT_EQ(d.obstacles.kind[9], 0);
    EXPECT_EQ(d.mapProvider, "OpenStreetMap Standard");
    EXPECT_THROW(readInitialDataFile(dir.path() / "missing.dat", d), FileOpenError);
    EXPECT_THROW(readInitialDataFile(dir.path(), d), FileOpenError);
}

// Messages stay short whatever the input, and files far larger than a real
// one are refused unread (a device that never ends included).
TEST(InitialDataFile, HostileInputGivesShortMessages) {
    InitialData preset;
    applyPreset(preset, 3);
    auto v = lines(preset);
    v[9] = std::string(45, 'x') + std::string(100000, 'y') + "\xFF";
    try {
        readText(join(v));
        FAIL() << "no error";
    } catch (const InvalidNumberError& e) {
        const std::string m = e.what();
        EXPECT_NE(m.find("\"" + std::string(40, 'x') + "…\""), std::string::npos) << m.substr(0, 200);
        EXPECT_LT(m.size(), 200u);
    }

    TempDir dir;
    const auto big = dir.path() / "big.dat";
    writeBytes(big, join(lines(preset)) + std::string(kMaxInitialDataBytes, ' '));
    InitialData d = awkward();
    try {
        readInitialDataFile(big, d);
        FAIL() << "no error";
    } catch (const FileOpenError& e) {
        EXPECT_NE(std::string(e.what()).find("big.dat"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("1048576"), std::string::npos) << e.what();
    }
    EXPECT_EQ(d.mapProvider, awkward().mapProvider);  // nothing read
    EXPECT_FALSE(openInitialDataFile(big, d));
    if (std::filesystem::exists("/dev/zero")) EXPECT_THROW(readInitialDataFile("/dev/zero", d), FileOpenError);
    // A file of exactly the limit is read.
    writeBytes(big, join(lines(preset)) + std::string(kMaxInitialDataBytes - join(lines(preset)).size(), ' '));
    EXPECT_NO_THROW(readInitialDataFile(big, d));
}

TEST(InitialDataFile, ProposedSaveName) {
    EXPECT_EQ(proposedFileName("A", "B", 2026, 1, 1), "A-B_2026-1-1.dat");
    InitialData d;
    applyPreset(d, "МВ");
    using namespace std::chrono;
    EXPECT_EQ(proposedFileName(d, year(2025) / September / 7), "МВ1-МВ2_2025-9-7.dat");
    EXPECT_EQ(proposedFileName("", "", 2025, 12, 31), "-_2025-12-31.dat");
}

TEST(InitialDataFile, RadioChoiceFollowsTheSixtyNineLines) {
    InitialData d = awkward();
    const std::string without = formatInitialData(d);
    d.radio = RadioChoice{"Link 18, rev. B", 27.5};
    const std::string with = formatInitialData(d);
    // The 69 lines are those of the file without a radio; two lines follow.
    ASSERT_EQ(with.substr(0, without.size()), without);
    EXPECT_EQ(with.substr(without.size()), "Link 18, rev. B\r\n 2.7500000000000000E+001\r\n");

    // Read back whole.
    InitialData back;
    readInitialData(with, back, "radio.dat");
    expectSame(d, back);
    ASSERT_TRUE(back.radio.has_value());
    EXPECT_EQ(*back.radio, *d.radio);

    // A reader that takes the 69 lines alone gets the link without a radio.
    InitialData head;
    readInitialData(with.substr(0, without.size()), head, "radio.dat");
    expectSame(d, head);
    EXPECT_FALSE(head.radio.has_value());

    // A file without the lines clears a choice read before.
    readInitialData(without, back, "plain.dat");
    EXPECT_FALSE(back.radio.has_value());

    // Through a file.
    TempDir dir;
    writeInitialDataFile(dir.path() / "r.dat", d);
    InitialData fromFile;
    readInitialDataFile(dir.path() / "r.dat", fromFile);
    EXPECT_EQ(fromFile.radio, d.radio);
}

TEST(InitialDataFile, RadioLinesTolerateBlanksAfterThem) {
    InitialData d;
    applyPreset(d, 0);
    const std::string base = formatInitialData(d);
    struct Case {
        const char* tail;
        std::optional<RadioChoice> radio;
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"\r\n\r\n  \r\n", std::nullopt},
        {"Generic 18 GHz\r\n28\r\n", RadioChoice{"Generic 18 GHz", 28}},
        {"Generic 18 GHz\n28", RadioChoice{"Generic 18 GHz", 28}},
        {"Generic 18 GHz\r\n  2.8E+001  \r\n\r\n", RadioChoice{"Generic 18 GHz", 28}},
    };
    for (const Case& c : cases) {
        InitialData back;
        back.radio = RadioChoice{"old", 7};
        readInitialData(base + c.tail, back, "t.dat");
        EXPECT_EQ(back.radio, c.radio) << c.tail;
    }
}

TEST(InitialDataFile, MalformedRadioLinesAreRefusedByLine) {
    InitialData d;
    applyPreset(d, 0);
    const std::string base = formatInitialData(d);
    struct Case {
        const char* tail;
        int line;          // of the message
        const char* words;  // in the message
    };
    const Case cases[] = {
        {"Generic 18 GHz\r\n", 71, "без ширины канала"},
        {"Generic 18 GHz\r\n\r\n", 71, "без ширины канала"},
        {"Generic 18 GHz\r\nwide\r\n", 71, "неверный формат числа \"wide\""},
        {"Generic 18 GHz\r\n28МГц\r\n", 71, "неверный формат числа"},
        {"Generic 18 GHz\r\n0\r\n", 71, "допустимо больше 0"},
        {"Generic 18 GHz\r\n-28\r\n", 71, "допустимо больше 0"},
        {"Generic 18 GHz\r\nNaN\r\n", 71, "допустимо больше 0"},
        {"Generic 18 GHz\r\ninf\r\n", 71, "допустимо больше 0"},
        {"Generic 18 GHz\r\n28\r\nextra\r\n", 72, "лишняя строка"},
        {"Generic 18 GHz\r\n28\r\n\r\n14\r\n", 73, "лишняя строка"},
        {"Generic 18 GHz\r\n28 14\r\n", 72, ""},  // the rest of a number's line is skipped; nothing follows
        {"\r\n28\r\n", 70, "пустое название"},
        {"   \r\nGeneric\r\n28\r\n", 70, "пустое название"},
    };
    for (const Case& c : cases) {
        InitialData back;
        back.radio = RadioChoice{"old", 7};
        if (c.words[0] == '\0') {
            readInitialData(base + c.tail, back, "r.dat");
            EXPECT_EQ(back.radio, (RadioChoice{"Generic 18 GHz", 28})) << c.tail;
            continue;
        }
        try {
            readInitialData(base + c.tail, back, "r.dat");
            ADD_FAILURE() << "no error: " << c.tail;
        } catch (const InvalidNumberError& e) {
            const std::string what = e.what();
            EXPECT_EQ(e.line(), c.line) << c.tail << ": " << what;
            EXPECT_NE(what.find("Файл \"r.dat\""), std::string::npos) << what;
            EXPECT_NE(what.find("строка " + std::to_string(c.line)), std::string::npos) << what;
            EXPECT_NE(what.find(c.words), std::string::npos) << what;
        }
        // The 69 values are read; the choice stays as it was.
        EXPECT_EQ(back.stationName[2], d.stationName[2]) << c.tail;
        EXPECT_EQ(back.radio, (RadioChoice{"old", 7})) << c.tail;
    }
}

// The radio catalogue: its CSV read into configurations, bad rows refused by
// line, a user's catalogue joined to the shipped one, and the shipped file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <algorithm>
#include <string>

#include "common/error.hpp"
#include "files/radio_catalogue.hpp"

namespace lks {
namespace {

const char* const kHeader = "radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n";

// Parses the text under the name my.csv and gives back the message of the Error, or an empty
// string when the text is accepted. An exception of another type is not caught here and fails the
// running test.
std::string errorOf(const std::string& text) {
    try {
        parseRadioCatalogue(text, "my.csv");
    } catch (const Error& e) {
        return e.what();
    }
    // The parts of messages searched for below are not empty, so an accepted text cannot pass for
    // a refused one.
    return "";
}

// One text gathers the forms the reader must accept: a byte order mark, comments and a blank line
// before or among the rows, header names in other case and order, an extra column, quoted fields
// with a comma or doubled quotes, CR LF, and a row of empty fields.
TEST(RadioCatalogue, ConfigurationsWithModesByCapacity) {
    // The escape \xBF ends at '#', which is not a hexadecimal digit. A digit or a letter from A to
    // F put right after it would be read as part of the escape, so split the literal there if the
    // first comment changes.
    const std::string text =
        "\xEF\xBB\xBF# comment before the header\n"
        "\n"
        "Mode,Radio,MINGHZ,maxGHz,channelMHz,capacityMbps,txPowerDbm,thresholdDbm,note\r\n"
        "64QAM,\"Link, 18\",17.7,19.7,28,130,20,-72,\"from a \"\"datasheet\"\"\"\r\n"
        "  # a comment among the rows, 24\" dish\r\n"
        "QPSK,\"Link, 18\",17.7,19.7,28,43,24,-85,\r\n"
        "QPSK,\"Link, 18\",17.7,19.7,56,86,24,-82,\r\n"
        "16QAM,\"Link, 18\",17.7,19.7,28,87,22,-78,\r\n"
        ",,,,,,,,\r\n";
    const RadioCatalogue c = parseRadioCatalogue(text, "t");
    // Four rows hold data: three of 28 MHz join into one configuration and the one of 56 MHz makes
    // the second. The row of commas adds none. ASSERT stops the test here, since the indexing
    // below needs both.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c[0].radio, "Link, 18");
    EXPECT_EQ(c[0].channelMHz, 28);
    EXPECT_EQ(c[0].minGHz, 17.7);
    EXPECT_EQ(c[0].maxGHz, 19.7);
    ASSERT_EQ(c[0].modes.size(), 3u);
    // The file gives the 28 MHz modes as 130, 43 and 87 Mbit/s; they must come out as 43, 87, 130,
    // whatever the order of the rows.
    EXPECT_EQ(c[0].modes[0].name, "QPSK");
    EXPECT_EQ(c[0].modes[1].name, "16QAM");
    EXPECT_EQ(c[0].modes[2].name, "64QAM");
    EXPECT_EQ(c[0].modes[2].capacityMbps, 130);
    EXPECT_EQ(c[0].modes[2].txPowerDbm, 20);
    EXPECT_EQ(c[0].modes[2].thresholdDbm, -72);
    EXPECT_EQ(c[1].channelMHz, 56);
    ASSERT_EQ(c[1].modes.size(), 1u);
}

// A catalogue saved by a spreadsheet in a European locale reads as its
// comma form; a row of another count of fields is refused by its line.
TEST(RadioCatalogue, SemicolonsAndFieldCounts) {
    // With semicolons between fields the comma is free to be the decimal sign, and "Link, 18"
    // needs no quotes. The second row of data writes its numbers with points, so both signs must
    // be read within one file. The row of seven semicolons is eight empty fields and is skipped.
    const RadioCatalogue comma = parseRadioCatalogue(std::string(kHeader) +
                                                         "\"Link, 18\",17.7,19.7,28,QPSK,43.5,24,-85.5\n"
                                                         "\"Link, 18\",17.7,19.7,28,64QAM,130,20,-72\n",
                                                     "a"),
                         semicolon = parseRadioCatalogue("# saved by a spreadsheet\n"
                                                         "radio;minGHz;maxGHz;channelMHz;mode;capacityMbps;"
                                                         "txPowerDbm;thresholdDbm\n"
                                                         "Link, 18;17,7;19,7;28;QPSK;43,5;24;-85,5\n"
                                                         ";;;;;;;\n"
                                                         "Link, 18;17.7;19.7;28;64QAM;130;20;-72\n",
                                                         "b");
    // One configuration also shows that "17,7" and "17.7" gave the same number: rows of one radio
    // and width with different ranges are refused.
    ASSERT_EQ(semicolon.size(), 1u);
    EXPECT_EQ(semicolon[0].radio, "Link, 18");
    EXPECT_EQ(semicolon[0].minGHz, 17.7);
    ASSERT_EQ(semicolon[0].modes.size(), 2u);
    EXPECT_EQ(semicolon[0].modes[0].capacityMbps, 43.5);
    EXPECT_EQ(semicolon[0].modes[0].thresholdDbm, -85.5);
    EXPECT_EQ(comma[0].modes[1].capacityMbps, semicolon[0].modes[1].capacityMbps);
    // The whole message is compared here, not a part of it: the extra value makes 9 fields against
    // the header's 8.
    EXPECT_EQ(errorOf(std::string(kHeader) + "L,17.7,19.7,28,QPSK,43,24,-85,extra\n"),
              "Каталог радио «my.csv», строка 2: 9 полей, в заголовке 8");
    // A header separated by tabs must be refused with a message that speaks of the tab, so the
    // user learns the cause and not just its effect.
    EXPECT_NE(errorOf("radio\tminGHz\n").find("табуляция"), std::string::npos) << errorOf("radio\tminGHz\n");
}

// Every bad row is refused with its line, never skipped.
TEST(RadioCatalogue, BadRowsNamedByLine) {
    const struct {
        std::string text;
        std::string expect;  // part of the message, with the line
    } cases[] = {
        {"", "пуст"},
        {"# only a comment\n", "пуст"},
        {"radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm\n", "строка 1: в заголовке нет столбцов thresholdDbm"},
        {"radio,radio,minGHz,maxGHz,channelMHz,mode,capacityMbps,txPowerDbm,thresholdDbm\n", "строка 1: столбец «radio» повторяется"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,-85\n,17.7,19.7,28,16QAM,87,22,-78\n", "строка 3: пустое имя радио"},
        {std::string(kHeader) + "R,17.7,19.7,28,,43,24,-85\n", "строка 2: пустое имя режима"},
        {std::string(kHeader) + "\"Two\nlines\",17.7,19.7,28,QPSK,43,24,-85\n", "строки 2–3: имя радио с переводом строки"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,-85\n# c\nR,17.7,19.7,28,16QAM,87,22,abc\n",
         "строка 4: столбец thresholdDbm: «abc» не является числом"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24\n", "строка 2: 7 полей, в заголовке 8"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,,\n", "строка 2: 9 полей, в заголовке 8"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,nan,24,-85\n", "строка 2: столбец capacityMbps"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,0,24,-85\n", "строка 2: столбец capacityMbps = 0"},
        {std::string(kHeader) + "R,17.7,19.7,-28,QPSK,43,24,-85\n", "строка 2: столбец channelMHz = -28"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,5\n", "строка 2: столбец thresholdDbm = 5"},
        {std::string(kHeader) + "R,19.7,17.7,28,QPSK,43,24,-85\n", "строка 2: maxGHz должно быть больше minGHz"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,-85\nR,17.7,19.5,28,16QAM,87,22,-78\n",
         "строка 3: у конфигурации «R», 28 МГц другой диапазон"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,-85\nR,17.7,19.7,28,QPSK,87,22,-78\n",
         "строка 3: режим «QPSK» конфигурации «R», 28 МГц повторяется"},
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,-85\nR,17.7,19.7,28,8PSK,43,22,-78\n",
         "строка 3: у режимов «QPSK» и «8PSK» конфигурации «R», 28 МГц одна пропускная способность"},
        {std::string(kHeader) + "\"R\n2\",17.7,19.7,28,QPSK,43,24,\n", "строки 2–3: столбец thresholdDbm"},
        {std::string(kHeader) + "\"R,17.7,19.7,28,QPSK,43,24,-85\n", "строка 2: поле открыто кавычкой"},
        {std::string(kHeader) + "# note, \"quoted\nR,17.7,19.7,28,QPSK,43,24,-85\n# end\"\nR,17.7,19.7,28,16QAM,87,22,-78\n",
         "строки 2–4: комментарий с кавычкой"},
        // A faster mode more sensitive than a slower one: both lines, in the file's order.
        {std::string(kHeader) + "R,17.7,19.7,28,QPSK,43,24,-85\nS,17.7,19.7,28,QPSK,43,24,-85\n"
                                "R,17.7,19.7,28,256QAM,170,18,-90\n",
         "строки 2 и 4: у конфигурации «R», 28 МГц режим «256QAM» быстрее режима «QPSK» (170 против 43 Мбит/с), а "
         "порог чувствительности у него ниже (-90 против -85 дБм)"},
        {std::string(kHeader) + "R,17.7,19.7,28,64QAM,130,20,-72\nR,17.7,19.7,28,16QAM,87,22,-78\n"
                                "R,17.7,19.7,28,QPSK,43,24,-70\n",
         "строки 3 и 4: у конфигурации «R», 28 МГц режим «16QAM» быстрее режима «QPSK»"},
    };
    // Each message must name the catalogue as well as the line and cause. On failure the text and
    // the message are printed, as the cases have no names of their own.
    for (const auto& c : cases) {
        const std::string e = errorOf(c.text);
        EXPECT_NE(e.find("Каталог радио «my.csv»"), std::string::npos) << c.text << " → " << e;
        EXPECT_NE(e.find(c.expect), std::string::npos) << c.text << " → " << e;
    }
}

// The one loader of lks-calc, the window and the network: the shipped
// catalogue beside the program, or an error naming where it should be; the
// user's file added; a bad file an error.
TEST(RadioCatalogue, ShippedAndUserCatalogueLoadedTogether) {
    // The process number keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("lks-catalogue-" + std::to_string(::getpid()));
    // A directory left by an earlier run with the same process number could hold a radios.csv and
    // spoil the checks that need it missing.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "share" / "lks");
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the loader opens it. Binary mode keeps the line ends as written.
    const auto write = [](const std::filesystem::path& p, const std::string& text) {
        std::ofstream(p, std::ios::binary) << text;
    };
    // Radio A at 56 MHz is also in the shipped file written below, but with 86 Mbit/s instead of
    // 90; B is only here.
    write(root / "mine.csv", std::string(kHeader) + "A,17.7,19.7,56,QPSK,90,23,-83\nB,21.2,23.6,28,QPSK,40,20,-84\n");
    write(root / "bad.csv", std::string(kHeader) + "A,17.7,19.7,56,QPSK,x,23,-83\n");
    // Hides the function of the same name above: this one goes through the loader and its files,
    // with `shipped` saying whether the shipped catalogue is wanted.
    const auto errorOf = [&](const std::filesystem::path& user, bool shipped) {
        try {
            (void)loadRadioCatalogue(root / "bin", user, shipped);
        } catch (const Error& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    const std::string missing = "Каталог радио не найден: " + (root / "share" / "lks" / "radios.csv").string();
    EXPECT_EQ(errorOf({}, true), missing);
    // A good user file does not make up for a missing shipped catalogue.
    EXPECT_EQ(errorOf(root / "mine.csv", true), missing);
    // With `shipped` false the missing file is no error, and the two configurations are the user's
    // own.
    EXPECT_EQ(loadRadioCatalogue(root / "bin", root / "mine.csv", false).size(), 2u);

    // Written only now, because the checks above need this file to be missing.
    write(root / "share" / "lks" / "radios.csv",
          std::string(kHeader) + "A,17.7,19.7,28,QPSK,43,24,-85\nA,17.7,19.7,56,QPSK,86,24,-82\n");
    // An empty user path means no user catalogue, and leaving out the last argument asks for the
    // shipped one.
    EXPECT_EQ(loadRadioCatalogue(root / "bin", {}).size(), 2u);
    const RadioCatalogue both = loadRadioCatalogue(root / "bin", root / "mine.csv");
    // Two shipped and two user configurations share A at 56 MHz, so 2 + 2 - 1 = 3 remain.
    ASSERT_EQ(both.size(), 3u);
    EXPECT_EQ(both[1].modes[0].capacityMbps, 90);
    EXPECT_NE(errorOf(root / "bad.csv", true).find("bad.csv», строка 2: столбец capacityMbps"), std::string::npos);
    // A user file that was named but does not exist is an error too, not a silent return to the
    // shipped catalogue.
    EXPECT_NE(errorOf(root / "none.csv", true).find("none.csv"), std::string::npos);
    std::filesystem::remove_all(root);
}

TEST(RadioCatalogue, UserCatalogueReplacesSameRadioAndWidth) {
    RadioCatalogue base = parseRadioCatalogue(std::string(kHeader) +
                                                  "A,17.7,19.7,28,QPSK,43,24,-85\n"
                                                  "A,17.7,19.7,56,QPSK,86,24,-82\n",
                                              "base");
    const RadioCatalogue mine = parseRadioCatalogue(std::string(kHeader) +
                                                        "A,17.7,19.7,56,QPSK,90,23,-83\n"
                                                        "B,21.2,23.6,28,QPSK,40,20,-84\n",
                                                    "mine");
    // Changes `base` in place: a configuration with the same radio and width is replaced where it
    // stands, and a new one goes to the end. The indexes below rely on that order.
    addToCatalogue(base, mine);
    ASSERT_EQ(base.size(), 3u);
    EXPECT_EQ(base[0].modes[0].capacityMbps, 43);
    EXPECT_EQ(base[1].channelMHz, 56);
    EXPECT_EQ(base[1].modes[0].capacityMbps, 90);
    EXPECT_EQ(base[2].radio, "B");
    // A at 28 and at 56 MHz both span 17.7–19.7 GHz and hold the two frequencies; B starts at
    // 21.2.
    EXPECT_EQ(configurationsFor(base, {18.0, 19.0}).size(), 2u);
    // One configuration must hold every frequency given. Here A holds only 18 and B only 22, so
    // none is returned.
    EXPECT_EQ(configurationsFor(base, {18.0, 22.0}).size(), 0u);
}

TEST(RadioCatalogue, FindConfiguration) {
    // Radio A has three widths in two bands, so its name alone does not settle the choice; a width
    // or frequencies must narrow it to one.
    const RadioCatalogue c = parseRadioCatalogue(std::string(kHeader) +
                                                     "A,17.7,19.7,28,QPSK,43,24,-85\n"
                                                     "A,17.7,19.7,56,QPSK,86,24,-82\n"
                                                     "A,21.2,23.6,14,QPSK,20,24,-88\n",
                                                 "c");
    EXPECT_EQ(findRadioConfiguration(c, "A", 56.0).channelMHz, 56);
    // The only width holding both frequencies.
    EXPECT_EQ(findRadioConfiguration(c, "A", std::nullopt, {22.0, 22.5}).channelMHz, 14);
    // Names are matched with their case, so "a" does not find "A". In the last case two widths
    // hold 18.0 and 18.5 GHz, and the message lists the widths of A in catalogue order, 14 MHz
    // included.
    const struct {
        std::string radio;
        std::optional<double> width;
        std::vector<double> freq;
        std::string expect;
    } bad[] = {
        {"B", std::nullopt, {}, "нет конфигурации «B»"},
        {"A", 7.0, {}, "нет конфигурации «A», 7 МГц"},
        {"a", std::nullopt, {}, "нет конфигурации «a»"},
        {"A", std::nullopt, {18.0, 18.5}, "несколько конфигураций (ширина канала 28, 56, 14 МГц)"},
    };
    for (const auto& b : bad) {
        try {
            findRadioConfiguration(c, b.radio, b.width, b.freq);
            // Reached only when the call returns a configuration instead of throwing.
            ADD_FAILURE() << b.radio;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(b.expect), std::string::npos) << e.what();
        }
    }
}

// The shipped catalogue reads, has every usual band at 7, 14, 28 and 56 MHz,
// and within each configuration a faster mode needs a stronger signal and
// transmits no more power.
TEST(RadioCatalogue, ShippedCatalogue) {
    // Reads the catalogue in the source tree, so the test needs no installed program.
    const std::filesystem::path path = std::filesystem::path(LKS_SOURCE_DIR) / "data" / kDefaultRadioCatalogueName;
    const RadioCatalogue c = readRadioCatalogue(path);
    for (const RadioConfiguration& r : c) {
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix of the name.
        EXPECT_EQ(r.radio.rfind("Generic ", 0), 0u) << r.radio;
        ASSERT_GE(r.modes.size(), 5u) << r.radio;
        // Modes stand by rising capacity, so comparing neighbours covers the whole list. The
        // threshold must rise strictly, while equal power is allowed.
        for (std::size_t k = 1; k < r.modes.size(); ++k) {
            EXPECT_GT(r.modes[k].thresholdDbm, r.modes[k - 1].thresholdDbm) << r.radio << " " << r.modes[k].name;
            EXPECT_LE(r.modes[k].txPowerDbm, r.modes[k - 1].txPowerDbm) << r.radio << " " << r.modes[k].name;
        }
        // Twice the channel, about twice the capacity and 3 dB less sensitivity.
        for (const RadioConfiguration& wider : c)
            if (wider.radio == r.radio && wider.channelMHz == 2 * r.channelMHz) {
                EXPECT_NEAR(wider.modes[0].capacityMbps / r.modes[0].capacityMbps, 2, 0.01);
                // Twice the bandwidth lets in twice the noise, 10·log10(2) ≈ 3 dB; a lowest mode
                // at -85 dBm should be near -82 dBm in the wider channel.
                EXPECT_NEAR(wider.modes[0].thresholdDbm - r.modes[0].thresholdDbm, 3, 0.5);
            }
    }
    // Eleven frequencies by four widths make 44 pairs, each needing at least one configuration.
    // This also fails on an empty catalogue, for which the loop above would check nothing.
    for (double ghz : {6.5, 7.5, 8.2, 11.2, 13.0, 14.9, 18.7, 22.4, 25.4, 32.6, 38.2})
        for (double width : {7.0, 14.0, 28.0, 56.0})
            EXPECT_TRUE(std::any_of(c.begin(), c.end(),
                                    [&](const RadioConfiguration& r) { return r.covers(ghz) && r.channelMHz == width; }))
                << ghz << " GHz " << width << " MHz";
}

}  // namespace
}  // namespace lks

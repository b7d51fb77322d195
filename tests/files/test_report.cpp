/*
 * Compares the HTML report of a link with fixed text, line by line. Two fixtures supply the
 * initial data and the results, with values picked to show the rounding of each row, and a third
 * supplies the modes of a radio. The tests of optional parts build the report with and without the
 * option and check that lines are only inserted, the others staying as they were. The rest covers
 * escaping of inserted texts and the names of the report's files.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/report.hpp"

namespace lks {
namespace {

// Coordinates, frequency, power, height, gain and sensitivity are given by position, in the order
// of the report's rows. Station 2 has long fractions to show the rounding: 0.123456789 becomes
// 0.12345679, 30.567 becomes 30.57 and 25.1234567 becomes 25.1235.
InitialData reportLink() {
    InitialData id;
    // Stations are counted from 1, so the name at index 0 is only a filler.
    id.stationName = {"", "МВ1", "МВ2"};
    id.station[1] = {55.75, 37.6173, 0.15, 30, 20, 6, -110};
    id.station[2] = {55.8, 37.9, 0.123456789, 30.567, 25.1234567, 8.25, -107.5};
    id.polarization = "V";
    // Season 1 is printed as winter; the escaping test below sets 0, which is summer.
    id.season = 1;
    id.availabilityPct = 99.9;
    id.bandwidthMHz = 0.025;
    id.signalBase = 1;
    return id;
}

// In each pair the value for 1->2 comes first, then the one for 2->1, matching the two columns of
// the report.
LinkResults reportResults() {
    LinkResults r;
    r.pathLengthKm = 19.876;
    r.azimuthDeg = {74, 254};
    // A single value serves both columns: 0.3 from station 1 and, with the sign turned, -0.3 from
    // station 2.
    r.elevationDeg = 0.26;
    r.potential12 = 142.5;  // halves to even: 142
    r.potential21 = 143.5;  // 144
    r.overlapPct = {37.4, 0};
    r.overlapIndex = {30, 0};
    r.overlapDistKm = {2.97, 0};
    r.freeSpaceLossDb = {120.25, 120.0};  // 120.2 and 120
    r.diffractionLossDb = {12.34, 0};
    r.vegetationLossDb = {4.2, 0};
    r.fadingDb = {8.76, 9.04};
    r.atmosphereDb = {0.52, 0.57};
    r.totalLossDb = {145.67, 146.01};
    r.marginDb = {-3.17, -2.5};
    r.rssiDbm = {-113.17, -110.49};
    // Availability is cut, not rounded to nearest, and a value flagged as limited is only a lower
    // bound: 99.9463418 prints as 99.9463, and the flagged 99.999 as ≥99.999.
    r.achievedAvailabilityPct = {99.9463418, 99.999};
    r.achievedAvailabilityLimited = {false, true};
    return r;
}

// The 40 lines of the classic report and the row of the achieved availability.
TEST(Report, LinesOfAFixedCase) {
    // Compared byte for byte, spacing and tags included, so even a change that a browser would not
    // show breaks this test.
    const std::vector<std::string> expected = {
        "<h3>ООО «МИРВЕКС»</h3>",
        "<h3>Отчет о расчете радиоканала МВ1-МВ2 </h3>",
        "<h3>7.9.2025 г. </h3><br>",
        "<img src=\"file:///tmp/rep/LKS%20%D0%9C%D0%921-0.jpg\"><h5></h5>",
        "<ul>Зоны:",
        "<li>Вертикальные - 1-й станции, горизонтальные - 2-й:</li>",
        "<li>Красная - зона связи 1-й станции.</li>",
        "<li>Фиолетовая - зона связи 2-й станции.</li>",
        "</ul>",
        "<img src=\"file:///tmp/rep/LKS%20%D0%9C%D0%921-1.jpg\" width=\"512\"height=\"256\"><h5></h5>",
        "<img src=\"file:///tmp/rep/LKS%20%D0%9C%D0%921-2.jpg\" width=\"512\"height=\"256\"><h5></h5>",
        "<table border=\"1\"  width=\"512px\"><tr><th>Исходные данные</th><th>МВ1</th><th>МВ2</th></tr>",
        "<tr><td>Широта</td><td>55.75</td><td>55.8</td></tr>",
        "<tr><td>Долгота</td><td>37.6173</td><td>37.9</td></tr>",
        "<tr><td>Частота, ГГц</td><td>0.15</td><td>0.12345679</td>",
        "<tr><td>Мощность передатчика, дБм</td><td>30</td><td>30.57</td>",
        "<tr><td>Высота антенны, м</td><td>20</td><td>25.1235</td></tr>",
        "<tr><td>Эфф. КУ антенны, дБи</td><td>6</td><td>8.25</td></tr>",
        "<tr><td>Реальная чувств., дБм</td><td>-110</td><td>-107.5</td></tr>",
        "<tr><td>Поляризация</td><td colspan=\"2\">V</td></tr>",
        "<tr><td>Сезон</td><td colspan=\"2\">зима</td></tr>",
        "<tr><td>Доступность канала, % времени</td><td colspan=\"2\">99.9</td></tr>",
        "<tr><td>Ширина спектра, МГц</td><td colspan=\"2\">0.025</td></tr>",
        "<tr><td>База</td><td colspan=\"2\">1</td></tr>",
        "<tr><th colspan=\"3\">Результаты расчета</th></tr>",
        "<tr colspan=\"2\"><td>Протяженность трассы, км</td><td colspan=\"2\">19.88</td></tr>",
        "<tr><td>Азимут, градусов</td><td>74</td><td >254</td></tr>",
        "<tr><td>Угол места, градусов</td><td>0.3</td><td>-0.3</td></tr>",
        "<tr><td>Потенциал радиолинии, дБ</td><td>142</td><td>144</td></tr>",
        "<tr><td>Перекрытие зоны Френеля, %</td><td>37</td><td>0</td></tr>",
        "<tr><td>Расстояние до перекрытия, км</td><td>2.97</td><td>0</td></tr>",
        "<tr><td>Потери в свободном пространстве, дБ</td><td>120.2</td><td>120</td></tr>",
        "<tr><td>Дифракционные потери, дБ</td><td>12.3</td><td>0</td></tr>",
        "<tr><td>Замирания, дБ</td><td>8.8</td><td>9</td></tr>",
        "<tr><td>Потери в атмосфере, дБ</td><td>0.5</td><td>0.6</td></tr>",
        "<tr><td>Потери в растительности, дБ</td><td>4.2</td><td>0</td></tr>",
        "<tr><td><i>Суммарные потери, дБ</i></td><td><i>145.7</i></td><td><i>146</i></td></tr>",
        "<tr><td>Запас на помехи, дБ</td><td>-3.2</td><td>-2.5</td></tr>",
        "<tr><td>Достижимая доступность, % времени</td><td>99.9463</td><td>≥99.999</td></tr>",
        "<tr><td>Мощность принимаемого сигнала (RSSI), дБ</td><td>-113.2</td><td>-110.5</td></tr>",
        "</table>",
    };
    // The date is day, month, year. The path is the common start of the picture names; in the
    // links its space becomes %20 and each Cyrillic letter two encoded UTF-8 bytes, such as %D0%9C
    // for М.
    const auto lines = reportLines(reportLink(), reportResults(), "/tmp/rep/LKS МВ1", {7, 9, 2025});
    // Guards the loop below, which indexes both lists up to 41.
    ASSERT_EQ(lines.size(), 41u);
    for (std::size_t i = 0; i < 41; ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i + 1;

    // Every line, the last one included, ends with CR LF.
    const std::string html = reportHtml(reportLink(), reportResults(), "/tmp/rep/LKS МВ1", {7, 9, 2025});
    std::string joined;
    for (const auto& l : expected) joined += l + "\r\n";
    EXPECT_EQ(html, joined);
}

// With the chart "Запас — доступность" its picture follows the margin chart.
TEST(Report, AvailabilityChartPicture) {
    const auto without = reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025});
    const auto with = reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025}, true);
    ASSERT_EQ(with.size(), without.size() + 1);
    // Pictures 0, 1 and 2 stand at indexes 3, 9 and 10, so picture 3 takes index 11 and pushes the
    // table down by one.
    EXPECT_EQ(with[11], "<img src=\"file:///tmp/rep/r-3.jpg\" width=\"512\"height=\"256\"><h5></h5>");
    // Lines before index 11 keep their place and later ones move by one; nothing else may differ.
    for (std::size_t i = 0; i < without.size(); ++i) EXPECT_EQ(with[i < 11 ? i : i + 1], without[i]) << i;
}

// The full model adds one row naming it after the initial data; sub-model 1
// adds nothing.
TEST(Report, FullModelNamedOnlyWhenChosen) {
    const auto plain = reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025});
    // Naming sub-model 1 outright must give the same lines as leaving the argument out. The null
    // pointer means no radio, hence no modes table.
    EXPECT_EQ(reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025}, false, nullptr,
                          PropagationModel::subModel1),
              plain);
    const auto full = reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025}, false, nullptr,
                                  PropagationModel::full);
    ASSERT_EQ(full.size(), plain.size() + 1);
    // Looks for the first line that differs instead of fixing its index, so rows added to the
    // initial data later do not disturb this test.
    std::size_t at = 0;
    while (at < plain.size() && full[at] == plain[at]) ++at;
    EXPECT_EQ(full[at], std::string("<tr><td>Модель распространения</td><td colspan=\"2\">") + kReportFullModelText +
                            "</td></tr>");
    // The row must be the last of the initial data, right before the heading of the results.
    EXPECT_EQ(full[at + 1], "<tr><th colspan=\"3\">Результаты расчета</th></tr>");
    for (std::size_t i = at; i < plain.size(); ++i) EXPECT_EQ(full[i + 1], plain[i]) << i;
}

// Two modes; in 1->2 the higher holds at the entered availability, in 2->1
// none does, and the lower mode's availability is a bound.
RadioModes reportModes() {
    RadioModes m;
    m.configuration.radio = "Radio <A>";
    m.configuration.channelMHz = 28;
    // Modes go from slow to fast. The lists of each direction below follow the same order, and
    // modeAtRequired is an index into it.
    m.configuration.modes = {{"QPSK", 40, 30, -88}, {"64QAM", 120, 27, -75}};
    // A reference, so the assignments below fill the direction inside `m` itself.
    DirectionModes& a = m.direction[kDir12];
    a.availabilityPct = {99.999, 99.95};
    a.availabilityLimited = {true, false};
    // Time in a mode is its availability less that of the next faster one: 99.999 - 99.95 = 0.049
    // for QPSK. The fastest mode keeps its whole 99.95.
    a.timeInModePct = {0.049, 99.95};
    // The 0.001 % of a year without any mode, out of 525960 minutes, is about 5.26. In the other
    // direction 0.5 % gives 2629.8.
    a.unavailableMinutesPerYear = 5.26;
    // Capacities weighted by time in mode: 0.00049 · 40 + 0.9995 · 120 ≈ 119.96. For 2->1 it is
    // 0.015 · 40 + 0.98 · 120 = 118.2.
    a.meanCapacityMbps = 119.96;
    a.modeAtRequired = 1;
    a.capacityAtRequiredMbps = 120;
    DirectionModes& b = m.direction[kDir21];
    b.availabilityPct = {99.5, 98};
    b.availabilityLimited = {false, false};
    b.timeInModePct = {1.5, 98};
    b.unavailableMinutesPerYear = 2629.8;
    b.meanCapacityMbps = 118.2;
    // No mode reaches the required 99.9 %, as even QPSK holds only 99.5, so the index is -1 and
    // the capacity 0. The table then marks no row of this direction.
    b.modeAtRequired = -1;
    b.capacityAtRequiredMbps = 0;
    return m;
}

// With a radio: the capacity chart after the other charts and the modes
// table after the results; the lines before stay those without a radio.
TEST(Report, ModesTableAndCapacityChart) {
    const RadioModes modes = reportModes();
    const auto without = reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025}, true);
    const auto with = reportLines(reportLink(), reportResults(), "/tmp/rep/r", {7, 9, 2025}, true, &modes);
    // Availability drops trailing zeros, while time in mode has four decimals and mean capacity
    // one, so 119.96 reads 120.0. Only the mode held at the required availability is bold and
    // marked.
    const std::vector<std::string> table = {
        "<table border=\"1\"  width=\"512px\"><tr><th colspan=\"5\">Радиостанция «Radio &lt;A&gt;», 28 МГц</th></tr>",
        "<tr><th>Направление</th><th>Режим</th><th>Пропускная способность, Мбит/с</th><th>Доступность, %</th>"
        "<th>Время в режиме, %</th></tr>",
        "<tr><td>1->2</td><td>QPSK</td><td>40</td><td>≥99.999</td><td>0.0490</td></tr>",
        "<tr><td><b>1->2</b></td><td><b>64QAM ◄</b></td><td><b>120</b></td><td><b>99.95</b></td><td><b>99.9500</b></td></tr>",
        "<tr><td>2->1</td><td>QPSK</td><td>40</td><td>99.5</td><td>1.5000</td></tr>",
        "<tr><td>2->1</td><td>64QAM</td><td>120</td><td>98</td><td>98.0000</td></tr>",
        "<tr><td colspan=\"5\">1->2: средняя пропускная способность 120.0 Мбит/с, нет связи 5.3 мин в год; "
        "при доступности 99.9 % ◄ 64QAM, 120 Мбит/с</td></tr>",
        "<tr><td colspan=\"5\">2->1: средняя пропускная способность 118.2 Мбит/с, нет связи 2629.8 мин в год; "
        "при доступности 99.9 % не держится ни один режим</td></tr>",
        "</table>",
    };
    ASSERT_EQ(with.size(), without.size() + 1 + table.size());
    // The availability chart is switched on too and holds index 11, so the capacity chart comes
    // next at 12.
    EXPECT_EQ(with[12], "<img src=\"file:///tmp/rep/r-4.jpg\" width=\"512\"height=\"256\"><h5></h5>");
    for (std::size_t i = 0; i < without.size(); ++i) EXPECT_EQ(with[i < 12 ? i : i + 1], without[i]) << i;
    // The table starts after the old lines and the one added picture.
    for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(with[without.size() + 1 + i], table[i]) << i;
    // The modes lines built on their own, with the link's 99.9 % as the required availability,
    // must equal those inside the report.
    EXPECT_EQ(reportModesLines(modes, 99.9), table);
}

TEST(Report, InsertedTextsAreEscaped) {
    // Station names and polarization are free text, so markup characters in them must reach the
    // page as entities and not as tags.
    InitialData id = reportLink();
    id.stationName[1] = "<script>alert('x')</script>";
    id.stationName[2] = "A&B \"2\"";
    id.polarization = "<b>";
    id.season = 0;
    const auto lines = reportLines(id, reportResults(), "/home/user/my reports/a&b#1?.htm", {1, 1, 2026});
    EXPECT_EQ(lines[1],
              "<h3>Отчет о расчете радиоканала &lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;-A&amp;B "
              "&quot;2&quot; </h3>");
    EXPECT_EQ(lines[2], "<h3>1.1.2026 г. </h3><br>");
    // Left as they are, # and ? would end the path of a file link, so they are percent-encoded
    // along with & and the space. The slashes stay.
    EXPECT_EQ(lines[3], "<img src=\"file:///home/user/my%20reports/a%26b%231%3F.htm-0.jpg\"><h5></h5>");
    EXPECT_NE(lines[11].find("<th>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;</th><th>A&amp;B &quot;2&quot;</th>"),
              std::string::npos);
    EXPECT_EQ(lines[19], "<tr><td>Поляризация</td><td colspan=\"2\">&lt;b&gt;</td></tr>");
    EXPECT_EQ(lines[20], "<tr><td>Сезон</td><td colspan=\"2\">лето</td></tr>");
    for (const auto& l : lines) EXPECT_EQ(l.find("<script"), std::string::npos);
}

TEST(Report, FileNames) {
    InitialData id;
    id.stationName = {"", "A", "B"};
    EXPECT_EQ(proposedReportName(id, {1, 1, 2026}), "LKS_A-B_2026-1-1");
    // Suffixes are added to the whole name and replace no extension, so a report called x.htm
    // becomes x.htm.htm.
    EXPECT_EQ(reportPicturePath("x.htm", 2), "x.htm-2.jpg");
    EXPECT_EQ(reportHtmlPath("x.htm"), "x.htm.htm");
}

}  // namespace
}  // namespace lks

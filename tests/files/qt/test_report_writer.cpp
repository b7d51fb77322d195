#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "common/error.hpp"
#include "files/qt/report_writer.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

ReportPictures pictures() {
    ReportPictures p;
    p.map = QImage(512, 512, QImage::Format_RGB32);
    p.map.fill(QColor(64, 102, 255));
    p.profile = QImage(482, 328, QImage::Format_RGB32);
    p.profile.fill(Qt::white);
    p.margin = p.profile;
    return p;
}

TEST(ReportWriter, FourFilesBesideTheBaseName) {
    const fs::path dir = fs::temp_directory_path() / "lks report test" / "отчёт";
    fs::remove_all(dir.parent_path());
    fs::create_directories(dir);
    const std::string base = (dir / "x.htm").string();
    InitialData id;
    id.stationName = {"", "A", "B"};
    LinkResults r;
    writeReport(base, id, r, pictures(), {7, 9, 2025});
    const QImage map(QString::fromStdString(base + "-0.jpg"));
    const QImage chart(QString::fromStdString(base + "-2.jpg"));
    EXPECT_EQ(map.size(), QSize(512, 512));
    EXPECT_EQ(chart.size(), QSize(482, 328));
    EXPECT_TRUE(fs::exists(base + "-1.jpg"));
    EXPECT_EQ(readAll(base + ".htm"), reportHtml(id, r, base, {7, 9, 2025}));
    fs::remove_all(dir.parent_path());
}

TEST(ReportWriter, UnwritableFolderIsAnError) {
    InitialData id;
    EXPECT_THROW(writeReport("/nonexistent-folder/sub/r", id, LinkResults{}, pictures(), {1, 1, 2026}), Error);
}

// A report that cannot be written whole leaves no file of its own and the old
// report as it was; a folder under one of the names is refused up front.
TEST(ReportWriter, FailureLeavesTheOldReportAndNoPartialFile) {
    const fs::path dir = fs::temp_directory_path() / ("lks-report-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string base = (dir / "r").string();
    {
        std::ofstream(base + ".htm") << "old report";
        std::ofstream(base + "-1.jpg") << "old picture";
    }
    InitialData id;
    ReportPictures broken = pictures();
    broken.margin = QImage();  // picture 2 cannot be encoded
    try {
        writeReport(base, id, LinkResults{}, broken, {1, 1, 2026});
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find("r-2.jpg"), std::string::npos) << e.what();
    }
    EXPECT_EQ(readAll(base + ".htm"), "old report");
    EXPECT_EQ(readAll(base + "-1.jpg"), "old picture");
    EXPECT_FALSE(fs::exists(base + "-0.jpg"));

    fs::remove(base + ".htm");
    fs::create_directory(base + ".htm");
    EXPECT_THROW(writeReport(base, id, LinkResults{}, pictures(), {1, 1, 2026}), Error);
    EXPECT_EQ(readAll(base + "-1.jpg"), "old picture");
    EXPECT_FALSE(fs::exists(base + "-0.jpg"));
    EXPECT_THROW(writeReport("", id, LinkResults{}, pictures(), {1, 1, 2026}), Error);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lks

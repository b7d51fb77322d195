/*
 * Writes reports to disk and reads them back: a document named base + ".htm" and three pictures,
 * base + "-0.jpg" to "-2.jpg". The pictures must be written before the document, because a failed
 * picture has to leave an older document untouched. Small plain-coloured images stand for the real
 * map and charts.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/error.hpp"
#include "files/qt/report_writer.hpp"
#include "terrain/qt/qt_test_app.hpp"

namespace lks {
namespace {

namespace fs = std::filesystem;

// A missing file reads as an empty string, so a comparison with expected text fails.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The map has another size than the charts, so the size read back shows which picture went to
// which file.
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
    // The suffixes are added to the base name as it stands, even when it ends in .htm: the
    // document here is x.htm.htm and the map x.htm-0.jpg.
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

// A picture that cannot be written stops the report before the document:
// an older document of the same name stays whole, and no temporary file is
// left beside it.
TEST(ReportWriter, FailedPictureLeavesTheOldDocumentWhole) {
    const fs::path dir = fs::temp_directory_path() / "lks report fail test";
    fs::remove_all(dir);
    // A folder with something in it can be neither opened for writing nor replaced by a file, so
    // this picture fails whatever rights the test runs with.
    fs::create_directories(dir / "r-2.jpg" / "blocker");  // a folder where picture 2 goes
    const std::string base = (dir / "r").string();
    {
        // The inner block closes the stream, so the old text is on disk before the report is
        // written.
        std::ofstream old(base + ".htm", std::ios::binary);
        old << "old report\r\n";
    }
    InitialData id;
    EXPECT_THROW(writeReport(base, id, LinkResults{}, pictures(), {1, 1, 2026}), Error);
    EXPECT_EQ(readAll(base + ".htm"), "old report\r\n");
    EXPECT_TRUE(fs::exists(base + "-1.jpg"));  // written before the failure
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace lks

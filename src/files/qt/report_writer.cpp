#include "files/qt/report_writer.hpp"

#include "common/error.hpp"

namespace lks {

namespace {

void saveJpeg(const QImage& image, const std::string& path) {
    if (image.isNull() || !image.save(QString::fromStdString(path), "JPG"))
        throw Error("Не удается создать файл " + path);
}

}  // namespace

void writeReport(const std::string& base, const InitialData& id, const LinkResults& results,
                 const ReportPictures& pictures, const ReportDate& date) {
    saveJpeg(pictures.map, reportPicturePath(base, 0));
    saveJpeg(pictures.profile, reportPicturePath(base, 1));
    saveJpeg(pictures.margin, reportPicturePath(base, 2));
    writeReportHtml(base, reportHtml(id, results, base, date));
}

}  // namespace lks

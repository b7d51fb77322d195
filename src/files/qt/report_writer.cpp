#include "files/qt/report_writer.hpp"

#include <QBuffer>
#include <QByteArray>
#include <array>
#include <string_view>

#include "common/error.hpp"
#include "files/atomic_write.hpp"

namespace lks {

namespace {

QByteArray encodeJpeg(const QImage& image, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPG"))
        throw Error("Не удалось записать файл \"" + path + "\": рисунок не кодируется в JPEG");
    return bytes;
}

}  // namespace

void checkReportTargets(const std::string& base) {
    if (base.empty()) throw Error("Не задано имя отчета");
    for (int picture = 0; picture < 3; ++picture) checkWritableTarget(reportPicturePath(base, picture));
    checkWritableTarget(reportHtmlPath(base));
}

void writeReport(const std::string& base, const InitialData& id, const LinkResults& results,
                 const ReportPictures& pictures, const ReportDate& date) {
    checkReportTargets(base);
    const std::array<std::string, 3> paths = {reportPicturePath(base, 0), reportPicturePath(base, 1),
                                              reportPicturePath(base, 2)};
    const std::array<QByteArray, 3> jpeg = {encodeJpeg(pictures.map, paths[0]), encodeJpeg(pictures.profile, paths[1]),
                                            encodeJpeg(pictures.margin, paths[2])};
    const std::string html = reportHtml(id, results, base, date);
    std::vector<FileToWrite> files;
    for (int i = 0; i < 3; ++i)
        files.push_back({paths[i], std::string_view(jpeg[i].constData(), static_cast<std::size_t>(jpeg[i].size()))});
    files.push_back({reportHtmlPath(base), html});
    writeFilesAtomic(files);
}

}  // namespace lks

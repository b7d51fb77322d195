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

std::vector<std::pair<std::string, std::string>> encodeReport(const std::string& base, const InitialData& id,
                                                              const LinkResults& results,
                                                              const ReportPictures& pictures, const ReportDate& date) {
    const std::array<std::string, 3> paths = {reportPicturePath(base, 0), reportPicturePath(base, 1),
                                              reportPicturePath(base, 2)};
    const std::array<const QImage*, 3> images = {&pictures.map, &pictures.profile, &pictures.margin};
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 3; ++i) {
        const QByteArray jpeg = encodeJpeg(*images[i], paths[i]);
        files.emplace_back(paths[i], std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    }
    files.emplace_back(reportHtmlPath(base), reportHtml(id, results, base, date));
    return files;
}

void writeReport(const std::string& base, const InitialData& id, const LinkResults& results,
                 const ReportPictures& pictures, const ReportDate& date) {
    checkReportTargets(base);
    const auto encoded = encodeReport(base, id, results, pictures, date);
    std::vector<FileToWrite> files;
    for (const auto& [path, bytes] : encoded) files.push_back({path, bytes});
    writeFilesAtomic(files);
}

}  // namespace lks

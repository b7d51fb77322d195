/*
 * Turns the pictures and the calculated results into named byte strings and hands them to the
 * atomic writer in one call. The targets are checked first, then everything is encoded in memory,
 * and writing starts last, so a picture that cannot be encoded stops the run before the writer is
 * called. The availability chart is taken when its image is not null, the capacity chart when
 * modes are given.
 */
#include "files/qt/report_writer.hpp"

#include <QBuffer>
#include <QByteArray>
#include <array>
#include <string_view>

#include "common/error.hpp"
#include "files/atomic_write.hpp"

namespace lks {

namespace {

// The path serves only to name the file in the error; the bytes stay in memory.
QByteArray encodeJpeg(const QImage& image, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPG"))
        throw Error("Не удалось записать файл \"" + path + "\": рисунок не кодируется в JPEG");
    return bytes;
}

}  // namespace

void checkReportTargets(const std::string& base, bool withModes) {
    if (base.empty()) throw Error("Не задано имя отчета");
    // Picture 3 is checked even when the report will have no availability chart, because the
    // images are not known here.
    for (int picture = 0; picture < 4; ++picture) checkWritableTarget(reportPicturePath(base, picture));
    if (withModes) checkWritableTarget(reportPicturePath(base, kReportCapacityPicture));
    checkWritableTarget(reportHtmlPath(base));
}

std::vector<std::pair<std::string, std::string>> encodeReport(const std::string& base, const InitialData& id,
                                                              const LinkResults& results,
                                                              const ReportPictures& pictures, const ReportDate& date,
                                                              const RadioModes* modes,
                                                              PropagationModel model) {
    // This one flag decides both whether the picture is encoded and whether the document links to
    // it, so the two cannot disagree.
    const bool chart = !pictures.availability.isNull();
    const std::array<const QImage*, 4> images = {&pictures.map, &pictures.profile, &pictures.margin,
                                                 &pictures.availability};
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < (chart ? 4 : 3); ++i) {
        const std::string path = reportPicturePath(base, i);
        const QByteArray jpeg = encodeJpeg(*images[static_cast<std::size_t>(i)], path);
        // The length is passed explicitly because JPEG data may hold zero bytes, which would end a
        // C string early.
        files.emplace_back(path, std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    }
    if (modes) {
        const std::string path = reportPicturePath(base, kReportCapacityPicture);
        const QByteArray jpeg = encodeJpeg(pictures.capacity, path);
        files.emplace_back(path, std::string(jpeg.constData(), static_cast<std::size_t>(jpeg.size())));
    }
    files.emplace_back(reportHtmlPath(base), reportHtml(id, results, base, date, chart, modes, model));
    return files;
}

void writeReport(const std::string& base, const InitialData& id, const LinkResults& results,
                 const ReportPictures& pictures, const ReportDate& date, const RadioModes* modes,
                 PropagationModel model) {
    checkReportTargets(base, modes != nullptr);
    const auto encoded = encodeReport(base, id, results, pictures, date, modes, model);
    std::vector<FileToWrite> files;
    for (const auto& [path, bytes] : encoded) files.push_back({path, bytes});
    writeFilesAtomic(files);
}

}  // namespace lks

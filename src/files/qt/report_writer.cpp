#include "files/qt/report_writer.hpp"

#include <QBuffer>
#include <QByteArray>

#include "common/error.hpp"
#include "files/atomic_write.hpp"

namespace lks {

namespace {

// Encoded in memory, then written through a temporary file, so that a
// failure never leaves a truncated picture under the final name.
void saveJpeg(const QImage& image, const std::string& path) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "JPG")) throw Error("Не удается создать файл " + path);
    writeFileAtomic(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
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

// Writing the calculation report: the three JPEG pictures, then the document.
#pragma once
#include <QImage>
#include <string>
#include <utility>
#include <vector>

#include "files/report.hpp"

namespace lks {

struct ReportPictures {
    QImage map;      // B + "-0.jpg": the map view or the height-map picture
    QImage profile;  // B + "-1.jpg": the profile chart
    QImage margin;   // B + "-2.jpg": the margin chart
    QImage availability;  // B + "-3.jpg": the chart "Запас — доступность"; none when null
    QImage capacity;      // B + "-4.jpg": the chart "Пропускная способность — доступность", with modes
};

// Throws lks::Error unless the four files of the report for base B can be
// written: an empty B, a folder or a device under one of the names, a
// missing folder.
void checkReportTargets(const std::string& base, bool withModes = false);

// The four files of the report for base B as (name, bytes): B-0.jpg, B-1.jpg,
// B-2.jpg (the codec's default quality) and B.htm, for writing together with
// other files of the same run.
std::vector<std::pair<std::string, std::string>> encodeReport(const std::string& base, const InitialData& id,
                                                              const LinkResults& results,
                                                              const ReportPictures& pictures, const ReportDate& date,
                                                              const RadioModes* modes = nullptr,
                                                              PropagationModel model = PropagationModel::subModel1);

// Writes B-0.jpg, B-1.jpg, B-2.jpg (the codec's default quality) and B.htm,
// replacing files of the same names, all four through temporary files: on
// any failure no file of this report is left half written, the old ones
// stay, and lks::Error names the file and the cause.
// With `modes`, B-4.jpg (pictures.capacity) and the modes table too.
void writeReport(const std::string& base, const InitialData& id, const LinkResults& results,
                 const ReportPictures& pictures, const ReportDate& date, const RadioModes* modes = nullptr,
                 PropagationModel model = PropagationModel::subModel1);

}  // namespace lks

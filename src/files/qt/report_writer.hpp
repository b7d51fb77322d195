// Writing the calculation report: the three JPEG pictures, then the document.
#pragma once
#include <QImage>
#include <string>

#include "files/report.hpp"

namespace lks {

struct ReportPictures {
    QImage map;      // B + "-0.jpg": the map view or the height-map picture
    QImage profile;  // B + "-1.jpg": the profile chart
    QImage margin;   // B + "-2.jpg": the margin chart
};

// Writes B-0.jpg, B-1.jpg, B-2.jpg (the codec's default quality) and B.htm,
// replacing files of the same names. Throws lks::Error naming the file that
// could not be written; files written before it stay.
void writeReport(const std::string& base, const InitialData& id, const LinkResults& results,
                 const ReportPictures& pictures, const ReportDate& date);

}  // namespace lks

// The calculation report: an HTML document of 40 lines with three JPEG
// pictures beside it (map or height map, profile chart, margin chart).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "link/analysis.hpp"
#include "link/initial_data.hpp"
#include "link/radio_modes.hpp"

namespace lks {

struct ReportDate {
    int day = 1;
    int month = 1;
    int year = 2000;
};

// Today's date of the local calendar.
ReportDate todayReportDate();

// "LKS_" + name 1 + "-" + name 2 + "_" + year-month-day, no extension.
std::string proposedReportName(const InitialData& id, const ReportDate& date);

// File names of one report for the base name B (used unchanged).
std::string reportPicturePath(const std::string& base, int picture);  // B + "-0.jpg" …
std::string reportHtmlPath(const std::string& base);                   // B + ".htm"

// The five HTML special characters as entities.
std::string htmlEscape(std::string_view text);
// A file path as a file:// URL: every byte but the unreserved ones and "/"
// percent-encoded.
std::string fileUrl(std::string_view path);

// The 40 lines of the document, without line ends. Inserted texts are
// HTML-escaped and the picture links quoted and percent-encoded.
// With `availabilityChart`, a fourth picture B + "-3.jpg" (the chart
// "Запас — доступность") follows the margin chart.
// With `modes` (a radio was chosen), the chart "Пропускная способность —
// доступность" B + "-4.jpg" follows, and a table of the modes of both
// directions ends the document.
// With the full model, a row naming it ends the table of the initial data
// (sub-model 1, the default, adds nothing).
std::vector<std::string> reportLines(const InitialData& id, const LinkResults& r, const std::string& base,
                                     const ReportDate& date, bool availabilityChart = false,
                                     const RadioModes* modes = nullptr,
                                     PropagationModel model = PropagationModel::subModel1);
// The document: every line ended by CR LF.
std::string reportHtml(const InitialData& id, const LinkResults& r, const std::string& base, const ReportDate& date,
                       bool availabilityChart = false, const RadioModes* modes = nullptr,
                       PropagationModel model = PropagationModel::subModel1);

// The row of the initial data naming the full model.
inline constexpr const char* kReportFullModelText = "полная модель ITU-R P.2001 (подмодели 1–4)";

// The picture of the capacity chart.
inline constexpr int kReportCapacityPicture = 4;

// The lines of the modes table: the configuration, one row per direction and
// mode (the mode held at the entered availability in bold and marked "◄"),
// then per direction the mean capacity, the minutes without a link and the
// mode at the entered availability.
std::vector<std::string> reportModesLines(const RadioModes& modes, double enteredAvailabilityPct);

// Writes the document to B + ".htm", replacing it. Throws lks::Error.
void writeReportHtml(const std::string& base, const std::string& html);

}  // namespace lks

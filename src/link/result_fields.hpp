// The results of a link, one row each: how the results panel, the batch
// results file, the JSON of lks-calc link and the report name, write and
// order them. A new result is one row here.
#pragma once
#include <span>
#include <string>

#include "common/json.hpp"
#include "link/analysis.hpp"

namespace lks {

// How many values a result has and how the files hold them.
enum class ResultShape {
    single,        // one value: "key": v, column key
    perDirection,  // "key": {"12": v, "21": v}, columns key12, key21
    directionKeys, // "key12": v, "key21": v, columns key12, key21
    seenFromBoth,  // one value kept, "key": v, column key; the panel shows it from
                   // station 1 and, negated, from station 2 (the elevation)
};

// How a value is written as text.
enum class ValueFormat {
    general,     // shortest form: 271, 2.97
    hundredths,  // rounded to 0.01: 10.05
    fixedTwo,    // rounded to 0.01, two decimals: 10.00
    tenths,      // rounded to 0.1: 120.3, 0
    fixedOne,    // rounded to 0.1, one decimal: 120.3, 0.0
    fixedWhole,  // no decimals: 143
    whole,       // rounded half to even, no decimals: 50
    availability,  // rounded down, three significant digits of the outage 100 − v: 96.63, 99.897, 99.99463
};

// The report's table row: a value in both cells, one cell across both, the
// total in italics, the azimuth with its second cell written "<td >".
enum class ReportRow { pair, spanned, italic, spacedCell };

struct ResultField {
    const char* key;       // JSON key and batch column stem, e.g. "freeSpaceLossDb"
    const char* caption;   // as the results panel shows it; nullptr: not in the panel
    const char* group;     // panel heading shown above the first row of a group, or nullptr
    const char* unit;      // "км", "°", "дБ", "дБм", "%", "мин" or ""
    ResultShape shape;
    bool integer;          // written as an integer in the JSON
    ValueFormat panelFormat;
    const char* reportCaption;  // nullptr: not in the report
    int reportRank;             // the report's order
    ValueFormat reportFormat;
    ReportRow reportRow;
    // The value for a direction (kDir12 for a result without directions).
    double (*value)(const LinkResults& r, Direction dir);
    // The panel's and the report's text when the value alone does not tell
    // it (a bound shown as "≥99.999"); nullptr: the value in its format.
    std::string (*text)(const LinkResults& r, Direction dir, ValueFormat format) = nullptr;
    bool inLinkResultsJson = true;  // false: lks-calc link writes it elsewhere
};

// Every result, in the order of the panel, the JSON and the batch columns.
std::span<const ResultField> resultFields();
// The row of `key`; nullptr when there is none.
const ResultField* resultField(std::string_view key);

// Whether the panel and the report show a value per direction.
bool showsBothDirections(const ResultField& f);
// The value of a direction as the panel shows it.
std::string panelText(const ResultField& f, const LinkResults& r, Direction dir);
std::string formatValue(double v, ValueFormat format);
// An achieved availability as the panel shows it: "≥99.999" / "≤0.001"
// where it is a bound of what the model reaches.
std::string availabilityText(double pct, bool bound, ValueFormat format = ValueFormat::availability);
// The value of a direction as text in a format (the row's text function when it has one).
std::string valueText(const ResultField& f, const LinkResults& r, Direction dir, ValueFormat format);

// The batch columns of a result: one, or the two of key12, key21.
std::vector<std::string> batchColumns(const ResultField& f);
// The value of batch column `k` (0 or 1) of a result.
double batchValue(const ResultField& f, const LinkResults& r, int column);

// Writes "linkResults": {…} with every result, in the table's order.
void writeLinkResultsJson(JsonWriter& w, const LinkResults& r);

}  // namespace lks

/*
 * Holds one table of link results and the functions that turn its entries into text, batch columns
 * and JSON. An entry's value function reads a number out of LinkResults for a direction, its shape
 * decides how many columns or JSON members come of it, and its formats decide the rounding for
 * display. Panel text goes through valueText, which prefers an entry's own text function to the
 * plain formatting; batch values and JSON take the raw number instead. The table is constant and
 * nothing here keeps state, so calls need no order.
 */
#include "link/result_fields.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "common/numbers.hpp"
#include "link/availability.hpp"

namespace lks {

namespace {

using S = ResultShape;
using F = ValueFormat;
using R = ReportRow;

constexpr const char* kLosses = "Потери, дБ:";

// Matches the signature of a table entry's text function. It is needed because the number alone
// cannot tell whether the search stopped at a bound; the flag for the same direction supplies
// that.
std::string achievedAvailabilityText(const LinkResults& r, Direction d, ValueFormat format) {
    return availabilityText(r.achievedAvailabilityPct[d], r.achievedAvailabilityLimited[d], format);
}

// Taking the member as a template argument makes each use a plain function with the same
// parameters as the table's lambdas, so both kinds can fill the same slot.
template <PerDirection LinkResults::*member>
double perDirection(const LinkResults& r, Direction d) {
    return (r.*member)[d];
}

// Order matters: the JSON writer follows it, and so do batch columns. The elevation is stored for
// direction 1→2 only and negated for the other, while path length ignores the direction. Outage
// minutes are computed from the achieved availability on each read, so the two cannot disagree.
const ResultField kFields[] = {
    {"pathLengthKm", "Расстояние, км", nullptr, "км", S::single, false, F::fixedTwo,
     "Протяженность трассы, км", 0, F::hundredths, R::spanned,
     [](const LinkResults& r, Direction) { return r.pathLengthKm; }},
    {"azimuthDeg", "Азимут, гр.", nullptr, "°", S::perDirection, false, F::general,
     "Азимут, градусов", 1, F::general, R::spacedCell, &perDirection<&LinkResults::azimuthDeg>},
    {"elevationDeg", "Угол места, гр.", nullptr, "°", S::seenFromBoth, false, F::fixedOne,
     "Угол места, градусов", 2, F::tenths, R::pair,
     [](const LinkResults& r, Direction d) { return d == kDir12 ? r.elevationDeg : -r.elevationDeg; }},
    {"potential", "Потенциал, дБ", nullptr, "дБ", S::directionKeys, false, F::fixedWhole,
     "Потенциал радиолинии, дБ", 3, F::whole, R::pair, [](const LinkResults& r, Direction d) { return r.potential(d); }},
    {"overlapPct", "Перекр. зоны Фр., %", nullptr, "%", S::perDirection, false, F::whole,
     "Перекрытие зоны Френеля, %", 4, F::whole, R::pair, &perDirection<&LinkResults::overlapPct>},
    {"overlapIndex", nullptr, nullptr, "", S::perDirection, true, F::general, nullptr, 0, F::general, R::pair,
     [](const LinkResults& r, Direction d) { return double(r.overlapIndex[d]); }},
    {"overlapDistKm", "Расст. до перекр., км", nullptr, "км", S::perDirection, false, F::general,
     "Расстояние до перекрытия, км", 5, F::general, R::pair, &perDirection<&LinkResults::overlapDistKm>},
    {"freeSpaceLossDb", "Свободное пространство", kLosses, "дБ", S::perDirection, false, F::fixedOne,
     "Потери в свободном пространстве, дБ", 6, F::tenths, R::pair, &perDirection<&LinkResults::freeSpaceLossDb>},
    {"diffractionLossDb", "Дифракция", kLosses, "дБ", S::perDirection, false, F::fixedOne,
     "Дифракционные потери, дБ", 7, F::tenths, R::pair, &perDirection<&LinkResults::diffractionLossDb>},
    {"diffractionWithVegDb", nullptr, nullptr, "дБ", S::perDirection, false, F::fixedOne, nullptr, 0, F::tenths,
     R::pair, &perDirection<&LinkResults::diffractionWithVegDb>},
    {"vegetationLossDb", "Растительность", kLosses, "дБ", S::perDirection, false, F::fixedOne,
     "Потери в растительности, дБ", 10, F::tenths, R::pair, &perDirection<&LinkResults::vegetationLossDb>},
    {"fadingDb", "Замирания", kLosses, "дБ", S::perDirection, false, F::fixedOne, "Замирания, дБ", 8, F::tenths,
     R::pair, &perDirection<&LinkResults::fadingDb>},
    {"atmosphereDb", "Атмосфера", kLosses, "дБ", S::perDirection, false, F::fixedOne, "Потери в атмосфере, дБ", 9,
     F::tenths, R::pair, &perDirection<&LinkResults::atmosphereDb>},
    {"totalLossDb", "Суммарные", kLosses, "дБ", S::perDirection, false, F::fixedOne, "Суммарные потери, дБ", 11,
     F::tenths, R::italic, &perDirection<&LinkResults::totalLossDb>},
    {"marginDb", "Запас, дБ", nullptr, "дБ", S::perDirection, false, F::fixedOne, "Запас на помехи, дБ", 12,
     F::tenths, R::pair, &perDirection<&LinkResults::marginDb>},
    {"rssiDbm", "RSSI, дБ", nullptr, "дБм", S::perDirection, false, F::fixedOne,
     "Мощность принимаемого сигнала (RSSI), дБ", 13, F::tenths, R::pair, &perDirection<&LinkResults::rssiDbm>},
    // Last, so that the batch columns users have keep their places; the report
    // puts it right after the margin (same rank). lks-calc link writes it
    // beside linkResults, with achievedAvailabilityLimited.
    {"achievedAvailabilityPct", "Достижимая доступность, %", nullptr, "%", S::perDirection, false, F::availability,
     "Достижимая доступность, % времени", 12, F::availability, R::pair,
     &perDirection<&LinkResults::achievedAvailabilityPct>, &achievedAvailabilityText, false},
    // In the files only, beside the achieved availability (lks-calc link
    // writes them with it): 1 where it is a bound, and the outage it leaves.
    {"achievedAvailabilityLimited", nullptr, nullptr, "", S::perDirection, true, F::general, nullptr, 0, F::general,
     R::pair, [](const LinkResults& r, Direction d) { return r.achievedAvailabilityLimited[d] ? 1.0 : 0.0; }, nullptr,
     false},
    {"outageMinutesPerYear", nullptr, nullptr, "мин", S::perDirection, false, F::general, nullptr, 0, F::general,
     R::pair, [](const LinkResults& r, Direction d) { return outageMinutesPerYear(r.achievedAvailabilityPct[d]); },
     nullptr, false},
    // 1 where the outage is a bound as the availability it follows (≤ or ≥).
    {"outageMinutesLimited", nullptr, nullptr, "", S::perDirection, true, F::general, nullptr, 0, F::general,
     R::pair, [](const LinkResults& r, Direction d) { return r.achievedAvailabilityLimited[d] ? 1.0 : 0.0; }, nullptr,
     false},
};

}  // namespace

// The span views a static array, so it and pointers to its entries stay valid for the whole run.
std::span<const ResultField> resultFields() { return kFields; }

// Compares the text of the key exactly and returns null for an unknown one, so callers must test
// the result before using it.
const ResultField* resultField(std::string_view key) {
    for (const ResultField& f : kFields)
        if (key == f.key) return &f;
    return nullptr;
}

// True for the elevation too, although that field has a single batch column and a single JSON
// value: its second direction is the first with the sign changed.
bool showsBothDirections(const ResultField& f) { return f.shape != ResultShape::single; }

// The result is for reading, not for further arithmetic, since most formats round. Hundredths and
// fixedTwo share their rounding and differ only in the formatter, as do tenths and fixedOne.
std::string formatValue(double v, ValueFormat format) {
    switch (format) {
        case F::general: return formatGeneral(v);
        case F::hundredths: return formatGeneral(round001(v));
        case F::fixedTwo: return formatFixed(round001(v), 2);
        case F::tenths: return formatGeneral(round01(v));
        case F::fixedOne: return formatFixed(round01(v), 1);
        case F::fixedWhole: return formatFixed(v, 0);
        // Halves go to the even neighbour before formatting, so 62.5 gives 62 and 63.5 gives 64.
        case F::whole: return formatFixed(roundHalfEven(v), 0);
        case F::availability: {
            // Never rounded up: an availability shown above the one reached
            // would promise a link that fails. Rounded down to three
            // significant digits of the outage 100 − v (and two of v): 96.63,
            // 99.897, 99.99463, 0.001. A required value whose outage has at
            // most three significant digits is then never shown reached when
            // it is not, nor missed when it is.
            int decimals = 1;
            // The second number is added to the position of the part's first significant digit.
            // For 99.9946378 the outage is about 0.00536, whose digits start at the third decimal,
            // so 3 + 2 gives 5 decimals and the floor leaves 99.99463. A zero or NaN part is
            // skipped, so 100 keeps one decimal.
            const std::pair<double, int> parts[] = {{100 - v, 2}, {v, 1}};
            for (const auto& [part, extra] : parts)
                if (part > 0 && std::isfinite(part))
                    decimals =
                        std::max(decimals, std::clamp(static_cast<int>(std::ceil(-std::log10(part))) + extra, 1, 6));
            const double scale = std::pow(10.0, decimals);
            const double scaled = v * scale;
            // A value on a decimal (99.999 held as 99.998999…) stays on it.
            const double nearest = std::nearbyint(scaled);
            // The tolerance is relative because the rounding error grows with the scaled value:
            // near 9,999,900 it is about 0.00001 of the last decimal, far too little to lift a
            // value that is really below it.
            const bool onDecimal = std::fabs(scaled - nearest) <= 1e-12 * std::max(1.0, std::fabs(scaled));
            return formatGeneral((onDecimal ? nearest : std::floor(scaled)) / scale);
        }
    }
    return {};
}

// A bound above 50 % is the upper end of the search, where the true figure may be higher, so
// 99.999 becomes "≥99.999"; one at the lower end becomes "≤0.001".
std::string availabilityText(double pct, bool bound, ValueFormat format) {
    const std::string v = formatValue(pct, format);
    if (!bound) return v;
    return (pct > 50 ? "≥" : "≤") + v;
}

// The format is passed on to the entry's own text function, so that function must honour it.
std::string valueText(const ResultField& f, const LinkResults& r, Direction dir, ValueFormat format) {
    return f.text ? f.text(r, dir, format) : formatValue(f.value(r, dir), format);
}

std::string panelText(const ResultField& f, const LinkResults& r, Direction dir) {
    return valueText(f, r, dir, f.panelFormat);
}

// The order of the names is the column index batchValue expects: marginDb yields marginDb12 as
// column 0 and marginDb21 as column 1.
std::vector<std::string> batchColumns(const ResultField& f) {
    if (f.shape == S::single || f.shape == S::seenFromBoth) return {f.key};
    return {std::string(f.key) + "12", std::string(f.key) + "21"};
}

// Column 0 also serves the fields that have one column. Any other index reads direction 2→1
// without a range check.
double batchValue(const ResultField& f, const LinkResults& r, int column) {
    return f.value(r, column == 0 ? kDir12 : kDir21);
}

// Writes a named member, so the caller must already have an object open in the writer, and close
// it afterwards.
void writeLinkResultsJson(JsonWriter& w, const LinkResults& r) {
    const auto put = [&w](std::string_view key, const ResultField& f, double v) {
        // Table values are all double; the cast makes flags and indices appear as JSON integers.
        if (f.integer) w.field(key, static_cast<std::int64_t>(v));
        else w.field(key, v);
    };
    w.key("linkResults").beginObject();
    for (const ResultField& f : kFields) {
        if (!f.inLinkResultsJson) continue;
        switch (f.shape) {
            case S::single:
            case S::seenFromBoth: put(f.key, f, f.value(r, kDir12)); break;
            // These fields nest their directions, as in marginDb with members 12 and 21, whereas
            // directionKeys puts potential12 and potential21 directly in linkResults. Readers
            // depend on that difference, so changing an entry's shape changes the JSON layout.
            case S::perDirection:
                w.key(f.key).beginObject();
                put("12", f, f.value(r, kDir12));
                put("21", f, f.value(r, kDir21));
                w.endObject();
                break;
            case S::directionKeys:
                put(std::string(f.key) + "12", f, f.value(r, kDir12));
                put(std::string(f.key) + "21", f, f.value(r, kDir21));
                break;
        }
    }
    w.endObject();
}

}  // namespace lks

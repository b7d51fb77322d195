/*
 * Holds the table of accepted ranges for the numeric input fields and everything that reads it:
 * lookup, range messages, checking, and access to the matching value in InitialData. The table is
 * indexed by FieldId, and its station number tells fieldValue which station slot to use. Text
 * typed by the user goes through acceptFieldText, which parses, stores and then checks; fieldText
 * makes the way back to text.
 */
#include "link/initial_data.hpp"

#include <array>
#include <cmath>

#include "common/numbers.hpp"

namespace lks {

namespace {

using F = FieldId;

// Ranges, captions and hints of the input group "Исходные данные".
constexpr std::array<FieldRange, kFieldCount> kRanges{{
    {F::Lat1, "Edit7", "Широта", "от -72  до 83", -72, 83, false, false, true, 1},
    {F::Lat2, "Edit8", "Широта", "от -72 до 83", -72, 83, false, false, true, 2},
    {F::Lon1, "Edit15", "Долгота", "от -180 до 179.99999", -180, 180, false, true, true, 1},
    {F::Lon2, "Edit16", "Долгота", "от -180 до 179.99999", -180, 180, false, true, true, 2},
    {F::Freq1, "Edit39", "Частота, ГГц", "от 0.03 до 50 ГГц", 0.03, 50, false, false, false, 1},
    {F::Freq2, "Edit46", "Частота, ГГц", "от 0.03 до 50 ГГц", 0.03, 50, false, false, false, 2},
    {F::TxPower1, "Edit40", "Мощн. ПРД, дБм", "от 0 до 70 дБм", 0, 70, false, false, false, 1},
    {F::TxPower2, "Edit47", "Мощн. ПРД, дБм", "от 0 до 70 дБм", 0, 70, false, false, false, 2},
    {F::AntHeight1, "Edit41", "Высота ант., м", ">0 до 8 000 м", 0, 8000, true, false, false, 1},
    {F::AntHeight2, "Edit49", "Высота ант., м", ">0  до 8 000 м", 0, 8000, true, false, false, 2},
    {F::AntGain1, "Edit43", "Эфф. КУ ант., дБи", "от -10 до 70 дБи", -10, 70, false, false, false, 1},
    {F::AntGain2, "Edit51", "Эфф. КУ ант., дБи", "от -10 до 70 дБи", -10, 70, false, false, false, 2},
    {F::Sensitivity1, "Edit44", "Реал. чувств., дБм", "от - 150 до -50 дБм", -150, -50, false, false, false, 1},
    {F::Sensitivity2, "Edit52", "Реал. чувств., дБм", "от - 150 до -50 дБм", -150, -50, false, false, false, 2},
    {F::Availability, "Edit17", "Доступн., % времени", "от 0.001 до 99.999%", 0.001, 99.999, false, false, false, 0},
}};

// Compares each row's id with its position. A forgotten last row is caught as well: the array
// would fill it with a zero id, which is Lat1 and not 14.
constexpr bool tableInFieldOrder() {
    for (int i = 0; i < kFieldCount; ++i)
        if (static_cast<int>(kRanges[i].id) != i) return false;
    return true;
}
static_assert(tableInFieldOrder(), "range table must be indexed by FieldId");

}  // namespace

std::span<const FieldRange> fieldRanges() { return kRanges; }

// Plain indexing without a search or bounds check, so the id must be one of the enumerators.
const FieldRange& fieldRange(FieldId id) { return kRanges[static_cast<int>(id)]; }

// The control name must match exactly, including case; an unknown name gives nullopt.
std::optional<FieldId> fieldByControl(std::string_view control) {
    for (const auto& r : kRanges)
        if (control == r.control) return r.id;
    return std::nullopt;
}

std::string fieldDescription(const FieldRange& r) {
    std::string name = r.caption;
    if (r.station != 0) name += " (ст. " + std::to_string(r.station) + ")";
    return name;
}

std::string rangeText(const FieldRange& r) { return rangeText(r.lo, r.hi, r.loOpen, r.hiOpen); }

std::string rangeText(double lo, double hi, bool loOpen, bool hiOpen) {
    std::string s = "допустимо от " + formatGeneral(lo);
    if (loOpen) s += " (не включая)";
    s += " до " + formatGeneral(hi);
    if (hiOpen) s += " (не включая)";
    return s;
}

std::string outOfRangeText(const FieldRange& r, double v) {
    return fieldDescription(r) + " = " + formatGeneral(v) + ": " + rangeText(r);
}

// An open bound excludes the limit itself: longitude -180 is accepted and 180 refused, and an
// antenna height of 0 is refused while 8000 passes.
bool inRange(const FieldRange& r, double v) {
    bool aboveLo = r.loOpen ? v > r.lo : v >= r.lo;
    bool belowHi = r.hiOpen ? v < r.hi : v <= r.hi;
    return aboveLo && belowHi;  // NaN fails both
}

bool inRange(FieldId id, double v) { return inRange(fieldRange(id), v); }

// Returns a reference into `d`, so assigning through it edits the data; it is valid only as long
// as `d` lives. No range check is made here.
double& fieldValue(InitialData& d, FieldId id) {
    const FieldRange& r = fieldRange(id);
    // For Availability the station number is 0, so this binds the spare slot, which is then left
    // alone: that case breaks out of the switch to the common value.
    StationParams& s = d.station[r.station];
    switch (id) {
        case F::Lat1: case F::Lat2: return s.lat;
        case F::Lon1: case F::Lon2: return s.lon;
        case F::Freq1: case F::Freq2: return s.freqGHz;
        case F::TxPower1: case F::TxPower2: return s.txPowerDbm;
        case F::AntHeight1: case F::AntHeight2: return s.antHeightM;
        case F::AntGain1: case F::AntGain2: return s.antGainDbi;
        case F::Sensitivity1: case F::Sensitivity2: return s.sensitivityDbm;
        case F::Availability: break;
    }
    return d.availabilityPct;
}

double fieldValue(const InitialData& d, FieldId id) {
    // The cast only selects the overload above, so that the field mapping exists once; the value
    // is read and returned as a copy, and `d` is not modified.
    return fieldValue(const_cast<InitialData&>(d), id);
}

void setFieldValue(InitialData& d, FieldId id, double v) { fieldValue(d, id) = v; }

std::string fieldText(const InitialData& d, FieldId id) {
    double v = fieldValue(d, id);
    // Which format applies comes from the table and not from the id, so a new field gets its
    // format by its sixDecimals flag.
    return fieldRange(id).sixDecimals ? formatFixed(v, 6) : formatGeneral(v, 15);
}

bool acceptFieldText(InitialData& d, FieldId id, std::string_view text) {
    double v = parseLenient(text);
    // Stored before the check, so a refused value stays in `d` and the later checks of the whole
    // input can still report it. Text that is no number becomes 0, which a latitude accepts but a
    // frequency, with its lower limit 0.03, refuses.
    fieldValue(d, id) = v;
    return inRange(id, v);
}

}  // namespace lks

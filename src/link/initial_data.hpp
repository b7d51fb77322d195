// The link's input: both stations and the parameters common to the path.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lks {

// Radio parameters of one station. Slot 0 of InitialData::station is the
// spare slot of the file format: its freqGHz and sensitivityDbm are unused.
struct StationParams {
    double lat = 0;             // degrees, north positive
    double lon = 0;             // degrees, east positive
    double freqGHz = 0;         // transmit frequency
    double txPowerDbm = 0;
    double antHeightM = 0;      // above ground
    double antGainDbi = 0;      // effective gain
    double sensitivityDbm = 0;  // real receiver sensitivity
};

// Ten user obstacles, held column by column (the file order).
struct ObstacleTable {
    static constexpr int kRows = 10;
    std::array<double, kRows> start{};   // km from station 1
    std::array<double, kRows> height{};  // m added
    std::array<double, kRows> end{};     // km from station 1
    std::array<double, kRows> kind{};    // 1 vegetation, 2 buildings, 3 terrain

    void clear() { *this = ObstacleTable{}; }
};

// The radio chosen for both ends (adaptive modulation): a configuration of
// the catalogue, named by its radio and channel width.
struct RadioChoice {
    std::string radio;
    double channelMHz = 0;

    bool operator==(const RadioChoice&) const = default;
};

struct InitialData {
    std::string mapProvider;
    std::int32_t mapZoom = 0;
    std::array<StationParams, 3> station{};  // [1], [2] the stations; [0] spare
    std::uint8_t season = 0;                 // 0 summer, otherwise winter
    double availabilityPct = 0;
    std::string polarization;                // "V" or "H"
    ObstacleTable obstacles;
    double bandwidthMHz = 0;
    double signalBase = 0;
    double spareValue = 0;
    std::array<std::string, 3> stationName{};  // [1], [2]; [0] unused
    std::optional<RadioChoice> radio;          // none: one sensitivity and one power, as entered

    bool winter() const { return season != 0; }
    bool vertical() const { return polarization == "V"; }
};

// The numeric input fields checked when the user leaves them, in the order
// in which the controls are read back (latitudes, longitudes, frequencies,
// powers, heights, gains, sensitivities, then the availability).
enum class FieldId {
    Lat1, Lat2,                  // Edit7, Edit8
    Lon1, Lon2,                  // Edit15, Edit16
    Freq1, Freq2,                // Edit39, Edit46
    TxPower1, TxPower2,          // Edit40, Edit47
    AntHeight1, AntHeight2,      // Edit41, Edit49
    AntGain1, AntGain2,          // Edit43, Edit51
    Sensitivity1, Sensitivity2,  // Edit44, Edit52
    Availability,                // Edit17
};
inline constexpr int kFieldCount = 15;

// Accepted range of one field: lo ≤ v ≤ hi, with the bound marked open
// excluded (longitude < 180, antenna height > 0).
struct FieldRange {
    FieldId id;
    const char* control;  // "Edit39"
    const char* caption;  // row caption of the input group
    const char* hint;     // hint shown on the control
    double lo;
    double hi;
    bool loOpen = false;
    bool hiOpen = false;
    bool sixDecimals = false;  // shown in fixed notation with 6 decimals (lat, lon)
    int station = 0;           // 1 or 2; 0 for a common field
};

// The range table, indexed by FieldId.
std::span<const FieldRange> fieldRanges();
const FieldRange& fieldRange(FieldId id);
std::optional<FieldId> fieldByControl(std::string_view control);

// "Широта (ст. 1)": the caption with the station it belongs to.
std::string fieldDescription(const FieldRange& r);
// "допустимо от -180 до 180 (не включая)".
std::string rangeText(const FieldRange& r);
// The same words for a value outside the input group (a search option).
std::string rangeText(double lo, double hi, bool loOpen = false, bool hiOpen = false);
// "Широта (ст. 1) = NaN: допустимо от -72 до 83": a refused value.
std::string outOfRangeText(const FieldRange& r, double v);

// The one range-check rule.
bool inRange(const FieldRange& r, double v);
bool inRange(FieldId id, double v);

// The InitialData value a field edits.
double& fieldValue(InitialData& d, FieldId id);
double fieldValue(const InitialData& d, FieldId id);
void setFieldValue(InitialData& d, FieldId id, double v);

// Text of the field as the window shows it: lat/lon fixed with six decimals,
// the others general with up to 15 significant digits.
std::string fieldText(const InitialData& d, FieldId id);

// The validating handler of a field left by the user: parses the text
// leniently (not a number → 0), stores the value whatever it is and returns
// whether it is in range. On false the window blanks the field to " " and
// gives it the focus back.
bool acceptFieldText(InitialData& d, FieldId id, std::string_view text);

}  // namespace lks

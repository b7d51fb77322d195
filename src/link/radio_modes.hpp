// Radios with adaptive modulation: each mode has its own capacity, largest
// transmit power and receiver threshold. The modes of a configuration are
// judged on the link's whole distribution of loss over the year: the
// availability of each mode, the time the radio spends in it, the outage, the
// mean capacity and the mode held at the entered availability.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "link/availability.hpp"

namespace lks {

struct RadioMode {
    std::string name;         // "QPSK", "1024QAM"
    double capacityMbps = 0;
    double txPowerDbm = 0;    // the largest the radio transmits in this mode
    double thresholdDbm = 0;  // receiver threshold at BER 1e-6
};

// One radio at one channel width; its modes by rising capacity.
struct RadioConfiguration {
    std::string radio;
    double minGHz = 0, maxGHz = 0;  // the band it covers
    double channelMHz = 0;
    std::vector<RadioMode> modes;

    bool covers(double freqGHz) const { return freqGHz >= minGHz && freqGHz <= maxGHz; }
};

// "«Generic 18 GHz», 28 МГц".
std::string configurationName(const RadioConfiguration& c);

// One direction's modes, in the configuration's order.
struct DirectionModes {
    std::vector<double> txPowerDbm;       // the mode's power capped by the station's entered power
    std::vector<double> availabilityPct;  // where the mode's margin is 0 dB
    std::vector<bool> availabilityLimited;  // a bound, 0.001 or 99.999 %, as achievedAvailability
    std::vector<double> timeInModePct;    // of the year, in the highest-capacity mode that holds
    double unavailableMinutesPerYear = 0; // no mode holds
    double meanCapacityMbps = 0;          // over the year, 0 while no mode holds
    int modeAtRequired = -1;              // highest mode holding at the entered availability; -1: none
    double capacityAtRequiredMbps = 0;
    int evaluations = 0;                  // of the loss model
};

struct RadioModes {
    RadioConfiguration configuration;
    std::array<DirectionModes, 2> direction;  // [kDir12], [kDir21]
    bool stopped = false;                     // `evaluate` said stop; nothing valid
};

// Throws lks::Error naming the configuration and the frequency when the
// configuration's band does not hold a direction's transmit frequency, or
// when it has no modes.
void checkRadioConfiguration(const RadioConfiguration& c, const InitialData& id);

// Margins already computed on the same model (e.g. the curves of
// availabilityFigures); they seed the search and spare evaluations.
struct RadioModesOptions {
    std::vector<const MarginCurve*> known;
    std::function<bool()> evaluate;  // called before each evaluation; false stops
};

// The margins at the achieved availabilities as known margins: each
// direction's at its own availability, NaN (not known) for the other.
MarginCurve achievedMargins(const std::array<AchievedAvailability, 2>& achieved);

// Both directions of the link with configuration `c` at both ends: in
// direction 1→2 station 1 transmits mode m at min(mode's power, entered
// power) and station 2 receives with the mode's threshold; gains and
// everything else as entered. The modes' budgets differ from the entered one
// by a constant, so their availabilities are the roots of one margin curve at
// different levels, found together on shared evaluations, each to the
// tolerance and with the bounds of achievedAvailability.
RadioModes radioModes(const LinkMarginModel& model, const RadioConfiguration& c, const RadioModesOptions& options = {});

// What mode m's budget adds to the entered one in direction `dir`: the change
// of transmit power (the mode's, capped by the entered) less the change of
// threshold against the entered sensitivity. Mode m holds where the entered
// budget's margin plus this is at least 0 dB.
double modeBudgetOffsetDb(const RadioMode& mode, const InitialData& id, int dir);

// Time in each mode, the outage and the mean capacity from the modes'
// availabilities (capacity order): mode m runs while it holds and no
// higher-capacity mode does.
void fillTimeInModes(const RadioConfiguration& c, DirectionModes& d);

}  // namespace lks

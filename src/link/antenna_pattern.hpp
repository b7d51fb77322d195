// Antenna gain off the axis for interference between links: the ITU-R
// reference patterns of point-to-point fixed-service antennas built from the
// gain alone (F.699-8, the peak envelope; F.1245-3, the average side lobes),
// and measured patterns given as a horizontal and a vertical cut.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace lks {

// The frequency ranges of the reference patterns.
enum class PatternBand {
    vhfUhf,     // 100 MHz to 1 GHz (F.699 recommends 2.3)
    low,        // 1 GHz to 70 GHz
    eBand,      // above 70 GHz to 86 GHz
};

// The values a reference pattern is built from, beside its gain.
struct ReferencePatternParams {
    double gainDbi = 0;       // maximum (boresight) gain Gmax, dBi
    double freqGHz = 0;
    PatternBand band = PatternBand::low;
    double dOverLambda = 0;   // D/λ from the gain: 20 log(D/λ) = Gmax − 7.7
    double g1Dbi = 0;         // first side lobe G1 = 2 + 15 log(D/λ), dBi
    double phiMDeg = 0;       // end of the main lobe φm, degrees
    double phiRDeg = 0;       // start of the side-lobe envelope φr, degrees
    double phiSDeg = 0;       // start of the back-lobe floor φs (F.699 below 1 GHz), degrees; 0: none
    // Warnings: the frequency lies outside the Recommendation's range (the
    // nearest band's equations are used), D/λ below the least the
    // Recommendation takes (0.63 below 1 GHz).
    bool frequencyOutsideRange = false;
    bool dOverLambdaTooSmall = false;
};

// One gain of a reference pattern, with the piece of the pattern that gave it.
struct ReferenceGain {
    double gainDbi = 0;
    int piece = 0;  // 1 main lobe, 2 first side lobe G1, 3 side-lobe envelope, 4 back-lobe floor
};

// F.699-8 recommends 3 (F.1245-3 note 2): D/λ from the maximum gain.
double dOverLambdaFromGain(double gainDbi);

// F.699-8 recommends 2.1–2.3: the parameters of the peak-envelope pattern.
ReferencePatternParams f699Params(double gainDbi, double freqGHz);
// F.699-8 recommends 2.1–2.3: gain at the off-axis angle (0..180°; larger
// values are folded back: 190° is 170°).
ReferenceGain f699Gain(const ReferencePatternParams& p, double offAxisDeg);

// F.1245-3 recommends 2: the parameters of the average side-lobe pattern.
ReferencePatternParams f1245Params(double gainDbi, double freqGHz);
// F.1245-3 recommends 2: gain at the off-axis angle.
ReferenceGain f1245Gain(const ReferencePatternParams& p, double offAxisDeg);

// ---- Measured patterns ---------------------------------------------------

enum class CutPlane { horizontal, vertical };

// One cut of a measured pattern: gains in dBi at angles from boresight in
// degrees (−180..180 as read: horizontal positive clockwise seen from above,
// vertical positive above the horizon), sorted by angle, each angle once.
struct PatternCut {
    CutPlane plane = CutPlane::horizontal;
    bool crossPolar = false;  // the antenna's response to the other polarisation
    double freqMHz = 0;       // frequency the cut was measured at; 0: not given
    std::vector<double> angleDeg;
    std::vector<double> gainDbi;
};

// A pattern read from a maker's file.
struct MeasuredPattern {
    std::string name;         // model or file name
    double gainDbi = 0;       // boresight gain, dBi (dBd + 2.15)
    double lowMHz = 0, highMHz = 0;  // the band the file gives; 0: not given
    std::vector<PatternCut> cuts;

    // The co-polar (or cross-polar) cut of a plane nearest in frequency to
    // `freqMHz`; nullptr when the file has none.
    const PatternCut* cut(CutPlane plane, bool crossPolar, double freqMHz = 0) const;
};

// The gain of a cut at an angle: linear between the file's points. A cut
// that covers only 0..180 is taken as symmetric; a cut that covers the full
// turn (its gap across ±180° no wider than its widest step) joins across the
// back; outside a cut's points the gain of its nearest end point is taken
// (never extrapolated) and `clamped` set.
struct CutGain {
    double gainDbi = 0;
    bool clamped = false;
};
CutGain cutGain(const PatternCut& cut, double angleDeg);

// Gain towards a direction given by its azimuth and elevation components in
// the antenna's frame, from the horizontal and vertical cuts: the losses
// below boresight of the two cuts weighted by the size of each component,
// L = (|az|·Lh(az) + |el|·Lv(el)) / (|az| + |el|), the gain G0 − L. With
// one cut only, that cut at the whole off-axis angle. A cross-polar gain of
// a plane without its cross-polar cut is the co-polar one less the default
// discrimination for the gain (defaultXpdDb).
struct PatternGain {
    double gainDbi = 0;
    double horizontalLossDb = 0, verticalLossDb = 0;  // below the boresight gain
    bool clamped = false;     // an angle outside a cut's points
    bool defaultXpd = false;  // a cross-polar cut missing, the default discrimination taken
};
PatternGain measuredGain(const MeasuredPattern& m, double azimuthDeg, double elevationDeg, bool crossPolar = false,
                         double freqMHz = 0);

// Cross-polar discrimination at boresight: co-polar minus cross-polar gain
// at 0° of the horizontal cut (else the vertical one); none when the file
// has no cross-polar cut.
std::optional<double> measuredXpdDb(const MeasuredPattern& m, double freqMHz = 0);

// The default boresight cross-polar discrimination by gain, dB, for an
// antenna without cross-polar cuts (typical of the ETSI EN 302 217-4 classes).
double defaultXpdDb(double gainDbi);

}  // namespace lks

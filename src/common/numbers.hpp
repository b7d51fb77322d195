// Number parsing and formatting with "." as the decimal separator,
// independent of the process locale.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lks {

// Input fields: leading blanks (space, tab), optional sign, digits with an
// optional "." and an optional exponent ("E" or "e", optional sign, digits).
// Anything else (also an empty or blank text, a trailing blank, a ",") is 0.
// A value too small for a double reads as 0; one too large is not a number.
double parseLenient(std::string_view text);

// The whole text (blanks around it allowed) must be such a number.
std::optional<double> parseStrict(std::string_view text);

// Nearest integer, halves to even.
double roundHalfEven(double v);
std::int64_t roundToInt(double v);
// Nearest 0.1 / 0.01, halves to even on 10·v / 100·v.
double round01(double v);
double round001(double v);

// Shortest general notation with at most maxDigits significant digits,
// no trailing zeros, "." always (12.3, 5, -0.4, 1E-5 style exponents).
std::string formatGeneral(double v, int maxDigits = 15);
// Fixed notation with exactly `decimals` digits after the point.
std::string formatFixed(double v, int decimals);
// Shortest text that reads back to the same double (for JSON).
std::string formatRoundTrip(double v);
// The 24-character scientific format of the initial-data file: sign position
// (blank or "-"), 17 significant digits correctly rounded, "E", exponent sign
// and three digits: " 3.0000000000000000E+001", "-9.7000000000000000E+001".
// Negative zero is written "-0.0000000000000000E+000" so that it reads back
// unchanged; infinities and NaN as "+Inf", "-Inf", "Nan", right-aligned.
std::string formatDatNumber(double v);

}  // namespace lks

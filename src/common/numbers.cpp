#include "common/numbers.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace lks {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Validates the accepted number syntax on [b, e) and converts it:
// optional sign, digits with an optional "." (at least one digit), optional
// exponent "E"/"e" with optional sign and digits.
std::optional<double> parseNumber(const char* b, const char* e) {
    const char* p = b;
    bool negative = false;
    if (p < e && (*p == '+' || *p == '-')) {
        negative = (*p == '-');
        ++p;
    }
    const char* start = p;
    int digits = 0;
    int leadExp = 0;  // decimal exponent of the first significant digit
    bool seenSignificant = false;
    int intDigits = 0;
    while (p < e && *p >= '0' && *p <= '9') {
        if (*p != '0' || seenSignificant) {
            if (!seenSignificant) seenSignificant = true;
            ++intDigits;
        }
        ++p;
        ++digits;
    }
    if (seenSignificant) leadExp = intDigits - 1;
    if (p < e && *p == '.') {
        ++p;
        int frac = 0;
        while (p < e && *p >= '0' && *p <= '9') {
            ++frac;
            if (!seenSignificant && *p != '0') {
                seenSignificant = true;
                leadExp = -frac;
            }
            ++p;
            ++digits;
        }
    }
    if (digits == 0) return std::nullopt;
    long long ex = 0;
    if (p < e && (*p == 'e' || *p == 'E')) {
        ++p;
        bool expNegative = false;
        if (p < e && (*p == '+' || *p == '-')) expNegative = (*p++ == '-');
        int expDigits = 0;
        while (p < e && *p >= '0' && *p <= '9') {
            if (ex < 100000) ex = ex * 10 + (*p - '0');
            ++p;
            ++expDigits;
        }
        if (expDigits == 0) return std::nullopt;
        if (expNegative) ex = -ex;
    }
    if (p != e) return std::nullopt;
    double v = 0.0;
    auto r = std::from_chars(start, e, v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range && r.ptr == e) {
        // Too small for a double reads as zero; too large is not a number.
        if (!seenSignificant || leadExp + ex < 0) v = 0.0;
        else return std::nullopt;
    } else if (r.ec != std::errc() || r.ptr != e) {
        return std::nullopt;
    }
    return negative ? -v : v;
}

}  // namespace

std::optional<double> parseStrict(std::string_view text) {
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && isBlank(*b)) ++b;
    while (e > b && isBlank(e[-1])) --e;
    return parseNumber(b, e);
}

double parseLenient(std::string_view text) {
    // Leading blanks only: a blank after the number makes the text not a number.
    const char* b = text.data();
    const char* e = b + text.size();
    while (b < e && isBlank(*b)) ++b;
    return parseNumber(b, e).value_or(0.0);
}

double roundHalfEven(double v) {
    if (!std::isfinite(v)) return v;
    return std::nearbyint(v);  // default rounding mode: to nearest, ties to even
}

std::int64_t roundToInt(double v) {
    double r = roundHalfEven(v);
    if (!(r > -9.2e18 && r < 9.2e18)) return 0;
    return static_cast<std::int64_t>(r);
}

double round01(double v) { return roundHalfEven(v * 10.0) / 10.0; }
double round001(double v) { return roundHalfEven(v * 100.0) / 100.0; }

std::string formatGeneral(double v, int maxDigits) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (maxDigits < 1) maxDigits = 1;
    if (maxDigits > 17) maxDigits = 17;
    if (v == 0.0) return "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, maxDigits);
    std::string s(buf, r.ptr);
    // Exponent as "E+05"/"E-05" → "E5"/"E-5".
    auto ePos = s.find('e');
    if (ePos != std::string::npos) {
        std::string mant = s.substr(0, ePos);
        int ex = std::atoi(s.c_str() + ePos + 1);
        s = mant + "E" + std::to_string(ex);
    }
    return s;
}

std::string formatFixed(double v, int decimals) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Inf" : "-Inf";
    if (decimals < 0) decimals = 0;
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc()) return formatGeneral(v);
    std::string s(buf, r.ptr);
    // "-0.0" → "0.0": a rounded negative zero reads as zero.
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

std::string formatRoundTrip(double v) {
    if (!std::isfinite(v)) return std::isnan(v) ? "NaN" : (v > 0 ? "Infinity" : "-Infinity");
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string formatDatNumber(double v) {
    if (!std::isfinite(v)) {
        // Not representable in the file's format; written as the platform would.
        std::string s = std::isnan(v) ? "                     Nan" : (v > 0 ? "                    +Inf" : "                    -Inf");
        return s;
    }
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, 16);
    std::string s(buf, r.ptr);  // d.dddddddddddddddde±XX
    auto ePos = s.find('e');
    std::string mant = s.substr(0, ePos);
    char sign = s[ePos + 1];
    int ex = std::atoi(s.c_str() + ePos + 2);
    char exp[8];
    std::snprintf(exp, sizeof exp, "%03d", ex);
    std::string out;
    // Negative zero keeps its sign so that it reads back bit for bit.
    out += std::signbit(v) ? '-' : ' ';
    out += mant;
    out += 'E';
    out += sign;
    out += exp;
    return out;
}

}  // namespace lks

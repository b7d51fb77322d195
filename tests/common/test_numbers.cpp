/*
 * Checks how numbers are read from text, rounded and written back. The parsers take a decimal
 * point only, whatever the process locale, and differ in how they report bad text: one gives 0,
 * the other no value. Rounding sends exact halves to the even neighbour, and the fixed notation
 * follows the same rule. The data-file and round-trip formats are fed back through parseStrict and
 * compared bit by bit, so writer and reader are tested as a pair.
 */
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/numbers.hpp"

using namespace lks;

namespace {

// One text with the result expected from each parser. A lenient 0 may mean either a real zero or
// unreadable text; only the strict result tells them apart.
struct ParseCase {
    const char* text;
    double lenient;                // value of an input field
    std::optional<double> strict;  // whole text a number
};

}  // namespace

// Both parsers skip leading blanks, but a trailing blank splits them: "30 " is 0 for the lenient
// one and 30 for the strict one. Range also matters: 1e400 is refused as too large, while 1e-400
// is a valid number that becomes 0.
TEST(Numbers, ParsersAcceptOnlyTheDecimalPointForm) {
    const ParseCase cases[] = {
        {"30", 30, 30},
        {"  55.75", 55.75, 55.75},
        {"\t-97", -97, -97},
        {"+1.5e3", 1500, 1500},
        {"2E-2", 0.02, 0.02},
        {".5", 0.5, 0.5},
        {"5.", 5, 5},
        {"1,5", 0, std::nullopt},      // the comma is no decimal separator
        {"abc", 0, std::nullopt},
        {"", 0, std::nullopt},
        {" ", 0, std::nullopt},
        {"30 ", 0, 30},                // input field: only leading blanks
        {"30 дБм", 0, std::nullopt},
        {"1e", 0, std::nullopt},
        {"e5", 0, std::nullopt},
        {"--1", 0, std::nullopt},
        {"- 1", 0, std::nullopt},
        {"0x10", 0, std::nullopt},
        {"inf", 0, std::nullopt},
        {"nan", 0, std::nullopt},
        {"1e400", 0, std::nullopt},    // too large: not a number
        {"1e-400", 0, 0},              // too small: zero
        {"1000e-330", 0, 0},
        {"4.9406564584124654E-324", 4.9406564584124654E-324, 4.9406564584124654E-324},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseLenient(c.text), c.lenient);
        EXPECT_EQ(parseStrict(c.text), c.strict);
    }
    // Negative zero compares equal to zero, so the sign has to be tested separately.
    EXPECT_TRUE(std::signbit(*parseStrict("-0")));
}

TEST(Numbers, ParsingIgnoresTheProcessLocale) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The text is copied because a later setlocale call may overwrite what the returned pointer
    // refers to.
    std::string saved = old ? old : "C";
    // A failed setlocale changes nothing, so the test can be skipped here without restoring the
    // locale.
    if (!std::setlocale(LC_NUMERIC, "ru_RU.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_EQ(parseLenient("0.152"), 0.152);
    EXPECT_EQ(parseLenient("0,152"), 0);
    EXPECT_EQ(formatGeneral(0.152), "0.152");
    EXPECT_EQ(formatDatNumber(0.152), " 1.5200000000000000E-001");
    // The locale belongs to the whole process, so tests run later would otherwise inherit the
    // decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(Numbers, RoundingGoesHalvesToEven) {
    // At 1e16 neighbouring doubles are 2 apart, so 1e16 + 2 is already whole and must come back
    // unchanged.
    const struct { double v; double r; } ints[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, -0}, {-1.5, -2}, {-2.5, -2}, {2.4999999, 2}, {2.5000001, 3}, {1e16 + 2, 1e16 + 2},
    };
    for (auto c : ints) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(roundHalfEven(c.v), c.r);
        EXPECT_EQ(roundToInt(c.v), static_cast<std::int64_t>(c.r));
    }
    EXPECT_EQ(round01(0.25), 0.2);   // 2.5 → 2
    EXPECT_EQ(round01(0.35), 0.4);   // 3.5 → 4
    // -1.06 is -10.6 tenths, which rounds to -11 and so to -1.1; it is not a half, so evenness
    // plays no part.
    EXPECT_EQ(round01(-1.06), -1.1);
    EXPECT_EQ(round001(0.125), 0.12);
    EXPECT_EQ(round001(0.375), 0.38);
    // Converting NaN to an integer directly is undefined in C++, so roundToInt has to give a
    // defined value, 0.
    EXPECT_EQ(roundToInt(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(Numbers, GeneralAndFixedNotation) {
    // `digits` counts significant digits. With 4 of them 123456.789 no longer fits in plain form
    // and becomes 1.235E5, while a 15-digit integer still fits in 15. On the small side, 0.0001
    // stays plain and 0.00001 takes an exponent. Negative zero loses its sign.
    const struct { double v; int digits; const char* text; } general[] = {
        {30, 15, "30"},
        {0.152, 15, "0.152"},
        {-97, 15, "-97"},
        {99.999, 15, "99.999"},
        {0.1 + 0.2, 15, "0.3"},         // 15 significant digits, no trailing zeros
        {1.0 / 3, 15, "0.333333333333333"},
        {2.0 / 3, 4, "0.6667"},
        {123456.789, 4, "1.235E5"},
        {1e-5, 15, "1E-5"},
        {0.0001, 15, "0.0001"},
        {1.5e20, 15, "1.5E20"},
        {123456789012345, 15, "123456789012345"},
        {0, 15, "0"},
        {-0.0, 15, "0"},
    };
    for (auto c : general) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatGeneral(c.v, c.digits), c.text);
    }
    // Here `decimals` counts places after the point and trailing zeros stay. A negative value that
    // rounds to zero is written without the minus.
    const struct { double v; int decimals; const char* text; } fixed[] = {
        {55.1, 6, "55.100000"},
        {55.1002, 6, "55.100200"},
        {-179.9999999, 6, "-180.000000"},
        {-0.0000001, 6, "0.000000"},
        {0.125, 2, "0.12"},              // exact binary half: to even
        {0.375, 2, "0.38"},
        {2.5, 0, "2"},
        {37.03161, 6, "37.031610"},
    };
    for (auto c : fixed) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(formatFixed(c.v, c.decimals), c.text);
    }
}

TEST(Numbers, DatFormatIsTwentyFourCharactersAndReadsBack) {
    // The width is a sign or blank, one digit, the point, 16 digits, E, the exponent's sign and
    // three exponent digits: 1+1+1+16+1+1+3 = 24. Those 17 significant digits are enough to
    // restore a double exactly.
    const struct { double v; const char* text; } cases[] = {
        {30, " 3.0000000000000000E+001"},
        {-97, "-9.7000000000000000E+001"},
        {0.152, " 1.5200000000000000E-001"},
        {0, " 0.0000000000000000E+000"},
        {-0.0, "-0.0000000000000000E+000"},
        {0.1, " 1.0000000000000001E-001"},
        {1.0 / 3, " 3.3333333333333331E-001"},
        {1e-300, " 1.0000000000000000E-300"},
        {1.7976931348623157e308, " 1.7976931348623157E+308"},
        {4.9406564584124654E-324, " 4.9406564584124654E-324"},
        {54.927142, " 5.4927142000000003E+001"},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.text);
        std::string s = formatDatNumber(c.v);
        EXPECT_EQ(s, c.text);
        EXPECT_EQ(s.size(), 24u);
        auto back = parseStrict(s);
        ASSERT_TRUE(back);
        // Comparing bits rather than values also catches a lost minus on zero.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*back), std::bit_cast<std::uint64_t>(c.v));
    }
    // Infinity has no digits to show, so only the fixed width is required of it.
    EXPECT_EQ(formatDatNumber(std::numeric_limits<double>::infinity()).size(), 24u);
}

TEST(Numbers, RoundTripTextIsShortestExact) {
    // The list takes in negative zero and both ends of the range: the largest finite double and
    // the smallest positive one, 5e-324.
    for (double v : {0.1, 1.0 / 3, -0.0, 1e-300, 1.7976931348623157e308, 54.927142, 5e-324}) {
        std::string s = formatRoundTrip(v);
        SCOPED_TRACE(s);
        EXPECT_EQ(std::bit_cast<std::uint64_t>(*parseStrict(s)), std::bit_cast<std::uint64_t>(v));
    }
    EXPECT_EQ(formatRoundTrip(0.1), "0.1");
    EXPECT_EQ(formatRoundTrip(30), "30");
}

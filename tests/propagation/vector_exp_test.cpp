// The exponential of the rain classes and the melting layer and the powers of
// the class rates: within one unit in the last place of e^x and ln x over the
// whole range (x^p within 2 |p ln x| + 1), the same doubles with AVX2 and
// without, alone and in a batch, and nothing written past the batch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/cpu_dispatch.hpp"
#include "propagation/vector_exp.hpp"

namespace {

using namespace lks;

std::uint64_t bits(double v) {
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// |ours - e^x| in units of the last place of ours, e^x in long double
double ulpError(double x, double ours) {
    const long double exact = std::exp(static_cast<long double>(x));
    const double ulp = std::nextafter(ours, INFINITY) - ours;
    return static_cast<double>(std::fabs((static_cast<long double>(ours) - exact) / ulp));
}

TEST(VectorExp, EdgesOfTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double x, expected;
    } cases[] = {
        {0, 1}, {-0.0, 1}, {-746, 0}, {-1e300, 0}, {-inf, 0},
        {709.8, inf}, {710, inf}, {1e300, inf}, {inf, inf},
        {-745.2, 0},                                    // below half the least subnormal
        {-745.1, std::numeric_limits<double>::denorm_min()},
        {1e-300, 1}, {-1e-20, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(expOne(c.x), c.expected) << c.x;
    EXPECT_TRUE(std::isnan(expOne(std::nan(""))));
    // Subnormal and largest results: as close as std::exp.
    for (double x : {-744.0, -720.5, -708.5, -708.4, 709.0, 709.78})
        EXPECT_LE(std::fabs(static_cast<double>(bits(expOne(x))) - static_cast<double>(bits(std::exp(x)))), 1) << x;
}

TEST(VectorExp, WithinOneUlpAndTheSameDoublesEveryWay) {
    std::mt19937_64 gen(18);
    std::uniform_real_distribution<double> wide(-708, 709), narrow(-1, 1), rain(-60, 0);
    std::vector<double> x;
    for (int i = 0; i < 100000; ++i) x.insert(x.end(), {wide(gen), narrow(gen), rain(gen)});
    std::vector<double> y(x.size()), base(x.size());
    expBatch(x.data(), y.data(), static_cast<int>(x.size()));
    {
        const simd::ScopedLevel baseline(simd::Level::baseline);
        expBatch(x.data(), base.data(), static_cast<int>(x.size()));
    }
    double worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        ASSERT_EQ(bits(y[i]), bits(base[i])) << x[i];  // AVX2 (where present) and SSE2
        ASSERT_EQ(bits(y[i]), bits(expOne(x[i]))) << x[i];
        worst = std::max(worst, ulpError(x[i], y[i]));
    }
    EXPECT_LT(worst, 1.0);
}

TEST(VectorExp, BatchesOfEveryLengthStopAtTheirEnd) {
    const double guard = -12345;
    for (int n = 0; n <= 9; ++n) {
        std::vector<double> x(12, guard), y(12, guard);
        for (int i = 0; i < n; ++i) x[i] = -0.7 * i + 0.3;
        expBatch(x.data(), y.data(), n);
        for (int i = 0; i < 12; ++i) EXPECT_EQ(y[i], i < n ? expOne(x[i]) : guard) << "n " << n << " i " << i;
        std::vector<double> p(12, guard);
        powBatch(y.data(), -1.25, p.data(), n);
        for (int i = 0; i < 12; ++i) {
            double alone = guard;
            if (i < n) powBatch(&y[i], -1.25, &alone, 1);
            EXPECT_EQ(p[i], alone) << "n " << n << " i " << i;
        }
        expBatch(x.data(), x.data(), n);  // in place
        EXPECT_EQ(x, y) << n;
    }
}

TEST(VectorLog, EdgesOfTheRange) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(logOne(1), 0);
    EXPECT_EQ(logOne(0), -inf);
    EXPECT_EQ(logOne(inf), inf);
    EXPECT_TRUE(std::isnan(logOne(-1)));
    EXPECT_TRUE(std::isnan(logOne(std::nan(""))));
    // Around the switch of the mantissa at √2, both ends of the exponent
    // range and the subnormals: as close as std::log.
    const double denorm = std::numeric_limits<double>::denorm_min();
    for (double x : {std::sqrt(2.0), std::nextafter(std::sqrt(2.0), 0.0), std::sqrt(0.5), 2.0, 0.5, denorm, 1e-310,
                     0x1p-1022, std::numeric_limits<double>::max()})
        EXPECT_LE(std::fabs(static_cast<double>(bits(logOne(x))) - static_cast<double>(bits(std::log(x)))), 1) << x;
}

TEST(VectorLog, WithinOneUlpAndPowersWithinTheirBound) {
    std::mt19937_64 gen(18);
    std::uniform_real_distribution<double> mantissa(0.5, 2), exponent(-1074, 1023), rates(1e-3, 1e3);
    double worst = 0;
    for (int i = 0; i < 200000; ++i) {
        const double x = i % 2 ? std::ldexp(mantissa(gen), static_cast<int>(exponent(gen))) : mantissa(gen);
        const double ours = logOne(x);
        const long double exact = std::log(static_cast<long double>(x));
        const double ulp = std::nextafter(std::fabs(ours), INFINITY) - std::fabs(ours);
        worst = std::max(worst, static_cast<double>(std::fabs((ours - exact) / ulp)));
    }
    EXPECT_LT(worst, 1.0);
    // x^p as the rain classes use it (p = -1/αeff), every lane the same double
    // with AVX2 and without.
    for (double p : {-1 / 0.65, -1 / 1.1, 0.8}) {
        std::vector<double> x(30001), y(x.size()), base(x.size());
        for (double& v : x) v = rates(gen);
        powBatch(x.data(), p, y.data(), static_cast<int>(x.size()));
        {
            const simd::ScopedLevel baseline(simd::Level::baseline);
            powBatch(x.data(), p, base.data(), static_cast<int>(x.size()));
        }
        for (std::size_t i = 0; i < x.size(); ++i) {
            ASSERT_EQ(bits(y[i]), bits(base[i])) << x[i];
            const long double exact = std::pow(static_cast<long double>(x[i]), static_cast<long double>(p));
            const double ulp = std::nextafter(y[i], INFINITY) - y[i];
            const double bound = 2 * std::fabs(p * std::log(x[i])) + 1;
            ASSERT_LE(static_cast<double>(std::fabs((y[i] - exact) / ulp)), bound) << x[i] << " ^ " << p;
        }
    }
}

}  // namespace

#include "common/progress.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace lks {
namespace {

// Parts cut from parts land at their place in the whole, and the end of one
// part is exactly the start of the next.
TEST(ScaledProgress, NestedPartsMapIntoTheWhole) {
    std::vector<double> seen;
    const ScaledProgress whole([&](double f) {
        seen.push_back(f);
        return true;
    });
    struct Case {
        double from, to, inner, expected;
    };
    for (const Case c : {Case{0, 0.5, 0.5, 0.25}, Case{0.5, 1, 0, 0.5}, Case{0.5, 1, 1, 1}, Case{0.2, 0.4, 2, 0.4},
                         Case{0.2, 0.4, -1, 0.2}, Case{0.1, 0.7, 0.5, 0.4}}) {
        seen.clear();
        EXPECT_TRUE(whole.part(c.from, c.to)(c.inner));
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_DOUBLE_EQ(seen[0], c.expected) << c.from << " " << c.to << " " << c.inner;
    }
    // A part of a part.
    seen.clear();
    whole.part(0.5, 1).part(0.5, 1)(0.5);
    EXPECT_DOUBLE_EQ(seen.at(0), 0.875);
    // Thirds: a rounding must not make the whole step back at the seams.
    const ScaledProgress first = whole.part(0, 1.0 / 3), second = whole.part(1.0 / 3, 2.0 / 3);
    seen.clear();
    first(1.0);
    second(0.0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], seen[1]);
}

TEST(ScaledProgress, CountedStepsAndStop) {
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const ScaledProgress whole(countedFraction([&](std::size_t done, std::size_t total) {
        calls.emplace_back(done, total);
        return done < 500;
    }));
    const ProgressFn second = whole.part(0.5, 1).steps();
    EXPECT_TRUE(whole.part(0, 0.5).steps()(1, 4));
    EXPECT_FALSE(second(1, 2));  // 750 of 1000: stop
    EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{125, 1000}, {750, 1000}}));
    // Nothing done of nothing is the start.
    calls.clear();
    second(0, 0);
    EXPECT_EQ(calls.at(0).first, 500u);
}

TEST(ScaledProgress, EmptyReportsNothingAndNeverStops) {
    const ScaledProgress none;
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_TRUE(none(0.5));
    EXPECT_TRUE(none.part(0, 0.5)(std::size_t{3}, std::size_t{4}));
    EXPECT_FALSE(static_cast<bool>(none.steps()));
    EXPECT_FALSE(static_cast<bool>(countedFraction({})));
}

}  // namespace
}  // namespace lks

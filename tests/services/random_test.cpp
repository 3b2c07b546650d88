/*
 * Checks the random generator, its seeding and the clock reading that can serve as the seed.
 * random_unit advances the 24-bit state in h.s.random_state and returns the new state divided by
 * 2^24, so the draw and the state can be checked against each other. seed_random replaces only
 * part of that state, which makes later draws depend on what came before the seeding.
 * timer_seconds reads the time set through the harness host.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "support/harness.h"

namespace souradnice {
namespace {

using testing::Harness;

TEST(RandomUnit, FirstValuesAfterStart) {
    Harness h;
    const std::uint32_t states[] = {11837123, 8949370, 9722709};
    // The first pair is one step from 0x050000: times 0xFD43FD modulo 2^24 gives F10000, plus
    // 0xC39EC3 gives B49EC3, which is 11837123. A 24-bit state divided by a power of two is exact
    // in a single, so equality is a valid test.
    const float values[] = {0.7055475115776062f, 0.5334240198135376f, 0.5795186161994934f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(random_unit(h.s), values[i]) << i;
        EXPECT_EQ(h.s.random_state, states[i]) << i;
    }
}

TEST(SeedRandom, ReplacesUpperSixteenBitsFromTheDoublesPattern) {
    struct Case {
        double seed;
        std::uint32_t state_before;
        std::uint32_t state_after;
        float next;
    };
    const Case cases[] = {
        // 43200.5 is 40E5181000000000: w = 1810 ^ 40E5 = 58F5.
        {43200.5, 0x050000, 0x58F500, 0.7998010516166687f},
        {0.0, 0x050000, 0x000000, 12820163.0f / 16777216.0f},
        // The low byte is kept as it was.
        {0.0, 0x1234AB, 0x0000AB, float((0xABull * 0xFD43FD + 0xC39EC3) % 0x1000000) / 16777216.0f},
        // -0.0 is 8000...: w = 0000 ^ 8000.
        {-0.0, 0x000000, 0x800000, float((0x800000ull * 0xFD43FD + 0xC39EC3) % 0x1000000) / 16777216.0f},
    };
    for (const Case& c : cases) {
        Harness h;
        // The low byte survives seeding, so the earlier state has to be fixed for the result to be
        // known.
        h.s.random_state = c.state_before;
        seed_random(h.s, c.seed);
        EXPECT_EQ(h.s.random_state, c.state_after) << c.seed;
        EXPECT_EQ(random_unit(h.s), c.next) << c.seed;
    }
}

TEST(SeedRandom, DrillsFirstXAfterNoonAndAHalf) {
    Harness h;
    h.host.set_clock({12, 0, 0, 50});
    seed_random(h.s, timer_seconds(h.s));
    const double u = random_unit(h.s);
    EXPECT_EQ(h.s.random_state, 0xCCBFC3u);
    // The draw is about 0.7998; times 23 that is 18.395, whose floor 18 less 11 gives 7.
    EXPECT_EQ(floor_int(u * 23) - 11, 7.0);
}

// Two passes on the same clock reading: the low byte left by the first pass
// makes the second pass draw other values.
TEST(SeedRandom, SameClockDifferentLowBitsGiveDifferentPasses) {
    Harness h;
    auto pass = [&h] {
        seed_random(h.s, 43200.5);
        std::vector<float> drawn;
        for (int i = 0; i < 20; ++i) drawn.push_back(random_unit(h.s));
        return drawn;
    };
    const std::uint32_t low_before_first = h.s.random_state & 0xFF;
    const auto first = pass();
    // Equal low bytes would make both passes identical, so this must hold before the comparison
    // means anything.
    ASSERT_NE(h.s.random_state & 0xFF, low_before_first);
    const auto second = pass();
    EXPECT_NE(first, second);
}

TEST(TimerSeconds, HundredthsOfTheDayAsTheNearestSingle) {
    struct Case {
        TimeOfDay t;
        float seconds;
    };
    // Singles just below 86400 are 1/128 apart, so 86399.99 has no exact form and the closest is
    // 86399.9921875.
    const Case cases[] = {
        {{0, 0, 0, 0}, 0.0f},
        {{12, 0, 0, 50}, 43200.5f},
        {{0, 0, 0, 1}, 0.01f},
        {{1, 2, 3, 4}, 3723.04f},
        {{23, 59, 59, 99}, 86399.9921875f},
    };
    for (const Case& c : cases) {
        Harness h;
        h.host.set_clock(c.t);
        EXPECT_EQ(timer_seconds(h.s), c.seconds) << c.t.hours << ":" << c.t.minutes << ":"
                                                   << c.t.seconds << "." << c.t.hundredths;
    }
}

// Against an exact check: no single lies nearer to n/100 than the result.
// f * 100 and n are exact in double, so the distances compare exactly.
TEST(TimerSeconds, NearestSingleForEveryHundredthOfTheDay) {
    Harness h;
    int wrong = 0;
    for (int n = 0; n < 8640000; ++n) {
        // Splits n into clock fields: 372304 becomes 1 hour, 2 minutes, 3 seconds and 4
        // hundredths.
        h.host.set_clock({n / 360000, n / 6000 % 60, n / 100 % 60, n % 100});
        const float f = timer_seconds(h.s);
        const double d = std::fabs(double(f) * 100 - n);
        const float up = std::nextafter(f, 1e9f);
        const float down = std::nextafter(f, -1e9f);
        if (std::fabs(double(up) * 100 - n) < d || std::fabs(double(down) * 100 - n) < d) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace souradnice

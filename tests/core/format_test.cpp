/*
 * Checks the texts for sizes and durations and the estimate of seconds left, each against a table
 * of inputs and expected results.
 */
#include <vector>

#include <gtest/gtest.h>

#include "core/format.h"

namespace qv {

TEST(FormatSize, Table) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.00 KB"},
        {1152, "1.12 KB"},  // exactly 1.125: the half goes to the even digit
        {1536, "1.50 KB"},
        {1048575, "1024.00 KB"},
        {1048576, "1.00 MB"},
        {1073741824, "1.00 GB"},
        {13312000000ULL, "12.40 GB"},
        {18446744073709551615ULL, "17179869184.00 GB"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(format_size(n), text) << n;
}

// From one hour on the seconds are dropped, and hours do not turn into days: 90061 s gives 25h 1m.
TEST(FormatDuration, Table) {
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0s"},       {59, "59s"},       {60, "1m 0s"},    {307, "5m 7s"},
        {3599, "59m 59s"}, {3600, "1h 0m"}, {3661, "1h 1m"}, {90061, "25h 1m"},
    };
    for (const auto& [s, text] : cases) EXPECT_EQ(format_duration(s), text) << s;
}

TEST(Format, SecondsLeftAreNeverZeroWhileBytesRemain) {
    struct Case {
        std::uint64_t remaining;
        double speed;
        std::uint64_t seconds;
    };
    // 1 byte at 1e9 is raised to 1 second, a speed of zero or below gives 0, and a result too
    // large for 64 bits stops at the maximum.
    const std::vector<Case> cases{
        {0, 1e6, 0},           {1, 1e9, 1},          {4 << 20, 5.58 * (1 << 20), 1},
        {10, 4.0, 2},          {100, 0.0, 0},        {100, -1.0, 0},
        {~0ull, 1e-9, ~0ull},
    };
    for (const auto& c : cases) EXPECT_EQ(seconds_left(c.remaining, c.speed), c.seconds) << c.remaining << " at " << c.speed;
}

}  // namespace qv

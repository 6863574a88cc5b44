/*
 * Checks the numbers and texts behind the scan and move progress without drawing a frame: the
 * tests write counts, speed or language straight into the fixture's state and compare what the
 * panel's functions return for it.
 */
#include <cmath>
#include <limits>

#include "app_fixture.h"
#include "main/state/numbers.h"
#include "main/views/progress_panel.h"

namespace qv::test {
namespace {

class ProgressPanelTest : public AppTest {};

TEST_F(ProgressPanelTest, ScanFigures) {
    EXPECT_EQ(scan_fraction(state), 0.0f);
    EXPECT_EQ(scan_bar_text(state), "0/0");
    state.scan_done = 7;
    state.scan_total = 28;
    EXPECT_FLOAT_EQ(scan_fraction(state), 0.25f);
    EXPECT_EQ(scan_bar_text(state), "7/28");
    // More done than the total, 30 of 28, is held at a full bar.
    state.scan_done = 30;
    EXPECT_EQ(scan_fraction(state), 1.0f);
}

TEST_F(ProgressPanelTest, MoveFigures) {
    EXPECT_EQ(move_fraction(state), 0.0f) << "a zero total never divides";
    EXPECT_EQ(move_bar_text(move_fraction(state)), "0%");
    EXPECT_EQ(move_sizes_text(state), "0 B/0 B");

    state.total_bytes = 1000;
    state.copied_bytes = 429;
    // 429 of 1000 is 42.9 %, which shows as 42%.
    EXPECT_EQ(move_bar_text(move_fraction(state)), "42%") << "truncated, not rounded";

    state.copied_bytes = 3000;
    EXPECT_EQ(move_fraction(state), 1.0f) << "an over-full bar stays full";
    EXPECT_EQ(move_bar_text(move_fraction(state)), "100%");
    // Only the fraction is capped: the sizes still tell the real 3000 bytes, 3000 / 1024 = 2.93
    // KB, while 1000 stays below 1024 and keeps its bytes.
    EXPECT_EQ(move_sizes_text(state), "2.93 KB/1000 B");
}

TEST_F(ProgressPanelTest, SpeedAndTimeLeftInBothLanguages) {
    state.speed = 1536.9;
    state.eta_secs = 146;
    EXPECT_EQ(move_speed_text(state), "速度: 1.50 KB/s");
    EXPECT_EQ(move_eta_text(state), "剩余: 2m 26s");
    state.language = Language::English;
    EXPECT_EQ(move_speed_text(state), "Speed: 1.50 KB/s");
    EXPECT_EQ(move_eta_text(state), "ETA: 2m 26s");
}

TEST_F(ProgressPanelTest, SpeedCastRules) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        double speed;
        std::uint64_t cast;
    };
    // Converting a NaN or out-of-range double to an integer is undefined in C++, so these need
    // fixed answers; 18446744073709551616.0 is 2^64, one above max.
    const Case cases[] = {
        {0.0, 0}, {-5.0, 0}, {std::nan(""), 0}, {1023.99, 1023}, {18446744073709551616.0, max}, {inf, max},
    };
    for (const auto& c : cases) EXPECT_EQ(saturating_u64(c.speed), c.cast) << c.speed;
    state.speed = -1.0;
    EXPECT_EQ(move_speed_text(state), "速度: –") << "no estimate yet";
}

}  // namespace
}  // namespace qv::test

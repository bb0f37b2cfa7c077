#include "playback/PictureClock.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using Clock = PictureClock::Clock;

TEST(PictureClockTest, RunsOnFromEachReportAndStopsAtThePause) {
    const Clock::time_point t0{};
    PictureClock clock;
    EXPECT_FALSE(clock.timeAt(t0).has_value()) << "nothing reported yet";

    clock.playing(t0);
    clock.reported(900, t0 + 100ms);
    EXPECT_EQ(clock.timeAt(t0 + 400ms), 1200);
    // Stopped at the pause, where the picture stopped; the engine's report after it lags.
    clock.paused(t0 + 417ms);
    clock.reported(900, t0 + 600ms);
    EXPECT_EQ(clock.timeAt(t0 + 5s), 1217);
    EXPECT_TRUE(clock.stoppedOnTheRun());

    // Played on, it runs from where it stopped; at twice the speed, twice as fast.
    clock.playing(t0 + 10s);
    EXPECT_FALSE(clock.stoppedOnTheRun());
    EXPECT_EQ(clock.timeAt(t0 + 10s + 100ms), 1317);
    clock.setRate(2.0, t0 + 10s + 100ms);
    EXPECT_EQ(clock.timeAt(t0 + 10s + 200ms), 1517);

    // Sent to a time while paused, it stands there.
    clock.paused(t0 + 11s);
    clock.seeked(681, t0 + 12s);
    EXPECT_EQ(clock.timeAt(t0 + 20s), 681);
    EXPECT_FALSE(clock.stoppedOnTheRun());

    clock.reset();
    EXPECT_FALSE(clock.timeAt(t0 + 20s).has_value());
}

} // namespace

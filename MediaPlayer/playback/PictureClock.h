#pragma once

// The time of the picture on screen, as near as the engine's events tell it. The engine's
// own time moves in steps of a quarter second while it plays, and when it pauses it stays
// where its last step left it, up to half a second behind the picture shown. Its clock runs
// on from each time it reports, though: run on by the time since (and the speed), it names
// the picture playing to within a few milliseconds, and stopped at the pause it names the
// picture the engine paused on. Fed from the engine's threads, read from any.

#include <QMutex>
#include <chrono>
#include <cstdint>
#include <optional>

class PictureClock {
public:
    using Clock = std::chrono::steady_clock;

    // The engine reported its time while playing; a report while paused is the stale one.
    void reported(std::int64_t ms, Clock::time_point at);
    // The engine was sent to a time: it shows that picture next, playing or paused.
    void seeked(std::int64_t ms, Clock::time_point at);
    void paused(Clock::time_point at);
    void playing(Clock::time_point at);
    void setRate(double rate, Clock::time_point at);
    // A new file: nothing is known until the engine reports a time.
    void reset();

    // The clock's time at `at`; nullopt before the engine has reported one.
    std::optional<std::int64_t> timeAt(Clock::time_point at) const;
    // Stopped by a pause while it ran (not since sent to a time).
    bool stoppedOnTheRun() const;

private:
    mutable QMutex mutex;
    std::optional<std::int64_t> anchorMs; // the time last reported
    Clock::time_point anchorAt;           // when it was
    bool running = false;
    bool stoppedRunning = false;
    double speed = 1.0;
};

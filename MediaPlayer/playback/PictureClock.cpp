/*
 * Extrapolates the picture's time from an anchor, the last reported or sought time and the moment
 * it came. While running, the anchor runs on by the elapsed time times the speed; while paused, it
 * stays frozen. Pauses and rate changes fold the elapsed run into the anchor first, so each
 * stretch counts at the speed it ran. A mutex guards every member.
 */
#include "playback/PictureClock.h"

#include <algorithm>
#include <cmath>

void PictureClock::reported(std::int64_t ms, Clock::time_point at) {
    const QMutexLocker locked(&mutex);
    // Reports that arrive while paused are dropped, because they lag the picture the pause froze
    // on.
    if (!running)
        return;
    anchorMs = ms;
    anchorAt = at;
}

void PictureClock::seeked(std::int64_t ms, Clock::time_point at) {
    const QMutexLocker locked(&mutex);
    stoppedRunning = false;
    anchorMs = ms;
    anchorAt = at;
}

void PictureClock::paused(Clock::time_point at) {
    const QMutexLocker locked(&mutex);
    if (anchorMs && running) {
        // The clock stopped here: the time reported later, while paused, lags it.
        const auto ran = std::chrono::duration<double, std::milli>(at - anchorAt).count();
        *anchorMs += std::llround(std::max(ran, 0.0) * speed);
        anchorAt = at;
        stoppedRunning = true;
    }
    running = false;
}

void PictureClock::playing(Clock::time_point at) {
    const QMutexLocker locked(&mutex);
    // Restarting the run from now keeps the paused time out of the elapsed time; a repeated
    // playing event leaves the anchor as it is.
    if (!running)
        anchorAt = at;
    running = true;
    stoppedRunning = false;
}

bool PictureClock::stoppedOnTheRun() const {
    const QMutexLocker locked(&mutex);
    return stoppedRunning && !running;
}

void PictureClock::setRate(double rate, Clock::time_point at) {
    const QMutexLocker locked(&mutex);
    if (rate <= 0)
        return;
    // What ran so far ran at the old speed.
    if (anchorMs && running) {
        const auto ran = std::chrono::duration<double, std::milli>(at - anchorAt).count();
        *anchorMs += std::llround(std::max(ran, 0.0) * speed);
        anchorAt = at;
    }
    speed = rate;
}

void PictureClock::reset() {
    const QMutexLocker locked(&mutex);
    anchorMs.reset();
    running = false;
    stoppedRunning = false;
}

std::optional<std::int64_t> PictureClock::timeAt(Clock::time_point at) const {
    const QMutexLocker locked(&mutex);
    if (!anchorMs)
        return std::nullopt;
    if (!running)
        return anchorMs;
    const auto ran = std::chrono::duration<double, std::milli>(at - anchorAt).count();
    // For example, an anchor of 10000 ms with 250 ms run at speed 2 gives 10500.
    return *anchorMs + std::llround(std::max(ran, 0.0) * speed);
}

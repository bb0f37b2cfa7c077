/*
 * Converts times to frame numbers and back by the frame rate, and drives the stepping. step sends
 * a seek through go, and poll waits for the engine to read that time before making the one step
 * kept meanwhile. paused sends the engine exactly to the picture it shows. stepped and steppedFrom
 * carry the last target from one step to the next, and forget drops them when the engine changes.
 */
#include "playback/FrameStepper.h"

#include <utility>

FrameStepper::FrameStepper(std::function<void()> moved) : moved(std::move(moved)) {
    timer.setInterval(pollMs);
    timer.callOnTimeout([this] { poll(); });
}

std::int64_t FrameStepper::frameAt(std::int64_t ms, FrameRate rate) {
    if (!rate.known())
        rate = assumedRate;
    if (ms <= 0)
        return 0;
    // ceil(ms * num / (den * 1000)) - 1, in whole numbers.
    const std::int64_t per = std::int64_t(rate.den) * 1000;
    // At 25/1, per is 1000: 40 ms gives 1999/1000 - 1 = 0 and 41 ms gives 2024/1000 - 1 = 1, so a
    // frame's exact start still counts as the frame before.
    return (ms * std::int64_t(rate.num) + per - 1) / per - 1;
}

std::int64_t FrameStepper::timeOfFrame(std::int64_t frame, FrameRate rate) {
    if (!rate.known())
        rate = assumedRate;
    if (frame <= 0)
        return 0;
    // At 25/1, frame 1 is 1*1*1000/25 + 1 = 41 ms, which frameAt reads back as frame 1.
    return frame * std::int64_t(rate.den) * 1000 / std::int64_t(rate.num) + 1;
}

std::optional<std::int64_t> FrameStepper::target(std::int64_t now, int direction, FrameRate rate,
                                                 std::int64_t length) {
    const std::int64_t frame = frameAt(now, rate) + (direction < 0 ? -1 : 1);
    if (frame < 0)
        return std::nullopt;
    const std::int64_t at = timeOfFrame(frame, rate);
    // A landing at or past the end is refused only when the length is known (above zero).
    if (length > 0 && at >= length)
        return std::nullopt;
    return at;
}

void FrameStepper::step(MediaPlayer& to, int direction) {
    // A different engine voids the kept step and target, which belonged to the old one.
    if (engine != &to)
        forget();
    engine = &to;
    if (inFlight()) {
        waiting = direction;
        poll();
        return;
    }
    go(direction);
}

void FrameStepper::forget() {
    engine = nullptr;
    awaited.reset();
    waiting.reset();
    stepped.reset();
    timer.stop();
}

void FrameStepper::playing() {
    stepped.reset();
}

void FrameStepper::paused(MediaPlayer& to) {
    if (engine != &to)
        forget();
    engine = &to;
    // A pause a step is waiting on, or one already sent to its picture since play, needs no second
    // exact seek.
    if (inFlight() || stepped)
        return;
    const FrameRate rate = engine->frameRate();
    const std::int64_t length = engine->getLength();
    const std::int64_t at = timeOfFrame(frameAt(engine->pictureTime(), rate), rate);
    if (length > 0 && at >= length)
        return;
    steppedFrom = engine->getTime();
    engine->setTime(at);
    stepped = at;
    if (moved)
        moved();
}

void FrameStepper::go(int direction) {
    const std::int64_t time = engine->getTime();
    // Anything else the engine reads now was put there by something other than a step; the
    // picture then is the one the engine says it shows.
    const std::int64_t now =
        stepped && (time == *stepped || time == steppedFrom) ? *stepped : engine->pictureTime();
    const std::optional<std::int64_t> at =
        target(now, direction, engine->frameRate(), engine->getLength());
    if (!at)
        return;
    engine->setTime(*at);
    awaited = *at;
    stepped = *at;
    steppedFrom = time;
    sent.start();
    poll();
    if (moved)
        moved();
}

void FrameStepper::poll() {
    if (engine == nullptr || !awaited)
        return;
    // Keeps polling while the engine reads some other time, but no longer than arrivalLimitMs;
    // after that the step counts as arrived either way.
    if (engine->getTime() != *awaited && sent.elapsed() < arrivalLimitMs) {
        timer.start();
        return;
    }
    timer.stop();
    awaited.reset();
    if (moved)
        moved();
    if (const std::optional<int> next = std::exchange(waiting, std::nullopt))
        go(*next);
}

#pragma once

// Steps through a paused file a frame at a time, either way. Each step is an exact seek to
// the frame before or after the one shown, by the file's frame rate: the engine shows a
// frame from a little after its start, so a step aims 1 ms past it. A file without a steady
// rate is stepped as if it had 25 frames a second: the engine shows the frame it has there,
// the nearest earlier one going back.
// A step starts from the picture on screen. The engine's time read after a pause lags that
// picture by up to half a second and stays behind, so when the engine pauses on its own
// clock the picture it paused on is asked for again by an exact seek (its time as near as
// the engine tells it): from then on the time read names the picture shown.

#include "playback/MediaPlayer.h"

#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class FrameStepper {
public:
    // moved runs after each step the engine was given, for the time display.
    explicit FrameStepper(std::function<void()> moved);

    // The frame showing at a time, frames counted from 0: frame k is shown from just after
    // its start up to and including the next one's start.
    static std::int64_t frameAt(std::int64_t ms, FrameRate rate);
    // The time a step to frame k seeks to.
    static std::int64_t timeOfFrame(std::int64_t frame, FrameRate rate);
    // Where a step from the time now lands; nullopt past either end of the file.
    static std::optional<std::int64_t> target(std::int64_t now, int direction, FrameRate rate,
                                              std::int64_t length);

    // Steps the paused engine. While a step is on its way (the engine does not read its time
    // yet), a step asked for is kept, the last one only, and made when that one has arrived;
    // so a key held down never piles up seeks.
    void step(MediaPlayer& engine, int direction);
    // The engine is going or gets another file: nothing more is sent to it.
    void forget();
    // The engine plays on: what the steps put on screen is gone.
    void playing();
    // The engine paused: unless a step is on its way, it is sent exactly to the picture it
    // shows, so that the next step goes one frame from that picture.
    void paused(MediaPlayer& engine);
    bool inFlight() const { return awaited.has_value(); }

    static constexpr FrameRate assumedRate{25, 1};
    static constexpr int pollMs = 10;
    // Longest wait for the engine to read a step's time; then the next step goes anyway.
    static constexpr int arrivalLimitMs = 1000;

private:
    void go(int direction);
    void poll();

    std::function<void()> moved;
    MediaPlayer* engine = nullptr;
    std::optional<std::int64_t> awaited;
    std::optional<int> waiting;
    // The last step's target, and the engine's time when it was sent: while the engine reads
    // either, the next step goes on from the target. A slow engine can read the time before
    // the step for longer than the wait for it; stepping on from that would repeat a frame or,
    // going back, skip one.
    std::optional<std::int64_t> stepped;
    std::int64_t steppedFrom = 0;
    QElapsedTimer sent;
    QTimer timer;
};

#pragma once

// The marks on the time slider where each chapter starts: where they go, and how they are
// drawn, as notches cut across the slider's groove in the skin's graphite.

#include "playback/MediaPlayer.h"

#include <QRect>
#include <cstdint>
#include <vector>

class QPainter;

class ChapterMarks {
public:
    // The notch, in logical pixels: its width and how far it reaches over the groove's rows.
    static constexpr int width = 1;
    static constexpr int top = 3;    // from the slider's top
    static constexpr int bottom = 9; // exclusive
    static constexpr unsigned notchColour = 0x1E2327;
    static constexpr unsigned edgeColour = 0xFFFFFF;

    // Where each chapter after the first starts, from the slider's left: the place the knob's
    // centre has at that time, so the knob passes over the mark just as the chapter begins.
    // A start outside the file's length (none known too) has no mark, nor does one that
    // would fall on the mark before it.
    static std::vector<int> positions(const std::vector<MediaChapter>& chapters,
                                      std::int64_t totalMs, int sliderWidth, int knobWidth);
    // Draws the marks onto a slider at `slider` (logical pixels); the painter's device may
    // hold more pixels, which the notch fills at their own density.
    static void draw(QPainter& painter, const QRect& slider, const std::vector<int>& positions);
};

#pragma once

// The control bar's arithmetic, free of windows: time text, slider positions, placement of
// the controls, tiling and the full-screen auto-hide decision.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace bar {

// "hh:mm:ss" (hours not limited to two digits), or for engine kind 2 the plain number of
// milliseconds.
QString formatTime(std::int64_t ms, int kind);
// The time slider text: total first, then elapsed.
QString timeText(std::int64_t elapsedMs, std::int64_t totalMs, int kind);

// Width of the elapsed part of a time slider `width` wide whose knob is knobWidth wide:
// where the knob's left edge goes. Between 0 and width - knobWidth (0 when that is less).
std::int64_t timeFilled(std::int64_t elapsedMs, std::int64_t totalMs, int width, int knobWidth);
// Offset of the volume knob's left edge from the track's left edge.
int volumeKnobOffset(int volume, int trackWidth, int knobWidth);
// Where a pointer at x lies on a slider from left to right (exclusive) whose knob is
// knobWidth wide: 0 with the knob's centre at the left end, 1 at the right end, clamped.
// None when the slider is no wider than its knob.
std::optional<double> dragFraction(int x, int left, int right, int knobWidth);
std::int64_t dragTime(double fraction, std::int64_t totalMs);
int dragVolume(double fraction);
// The time a press at x on a time slider from left to right (exclusive) seeks to, in a file
// totalMs long; none when the slider is no wider than its knob.
std::optional<std::int64_t> sliderTime(int x, int left, int right, int knobWidth,
                                       std::int64_t totalMs);

// Where a tip of the given size goes for a pointer at pointerX: centred on it, its bottom
// `gap` above anchorTop, moved into `screen` (below the anchor when there is no room above).
QRect tipRect(QSize size, int pointerX, int anchorTop, int anchorBottom, int gap,
              const QRect& screen);

// The widths of the tiles that cover `width` with an image iw wide: whole images, then the
// last one squeezed into what is left.
std::vector<int> tileWidths(int width, int imageWidth);

// A control of the given size placed beside x, going right (direction > 0) or left, centred
// on the bar and moved down by yOffset; next is where its neighbour goes, 1 pixel apart.
struct Placement {
    QRect rect;
    int next;
};
Placement placeBeside(int x, QSize size, int direction, int yOffset, int barHeight);
// The time slider area: from x, `width` wide (none when less than 0), 4 pixels below centre.
QRect timeBarRect(int x, int width, int height, int barHeight);

// Full-screen auto-hide, once a timer tick. activityTick 0 means disarmed.
struct AutoHideInput {
    std::uint32_t activityTick;
    std::uint32_t now;
    bool visible;
    bool cursorOverBar;
    QPoint cursor;
    QPoint lastCursor;
};
enum class AutoHideAction { none, hide, show };
struct AutoHideStep {
    AutoHideAction action;
    bool movement; // the cursor moved: the activity time starts again
};
inline constexpr std::uint32_t autoHideDelayMs = 5000;
inline constexpr int movementPixels = 5;
AutoHideStep autoHideStep(const AutoHideInput& in);
// A tick to keep as the activity time; never 0, which means disarmed.
std::uint32_t armedTick(std::uint32_t tick);

// One step of refreshing the buttons, applied in order.
struct ButtonChange {
    int id;
    bool shown;
    bool enabled;
};
std::vector<ButtonChange> buttonChanges(int engineState, int listCount, bool canSkip,
                                        bool fullScreen);

} // namespace bar

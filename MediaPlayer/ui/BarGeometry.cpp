/*
 * Window-free arithmetic behind the control bar. It formats times, turns elapsed time and volume
 * into knob offsets, and turns pointer positions back into times and volumes. It also places
 * controls side by side, splits a width into image tiles, takes one auto-hide step per timer tick,
 * and lists the button changes for a player state. The slider functions share one convention: the
 * knob's left edge ranges over the track width less the knob width, while dragFraction measures
 * from the knob's centre. A press therefore seeks to the time that puts the knob's centre near the
 * pointer.
 */
#include "ui/BarGeometry.h"

#include "playback/MediaPlayer.h"
#include "res/resource.h"
#include "ui/BarControls.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace bar {

QString formatTime(std::int64_t ms, int kind) {
    // The millisecond count is cut to its low 32 bits and printed as a signed plain number, so
    // 5000 gives "5000".
    if (kind == kindNoEngine)
        return QString::number(static_cast<std::int32_t>(static_cast<std::uint32_t>(ms)));
    // An engine that knows no length reports a negative one; it reads as nothing yet.
    const std::int64_t s = std::max<std::int64_t>(ms, 0) / 1000;
    // Example: 3723456 ms gives s = 3723 and m = 62, which prints "01:02:03". The hours field (m /
    // 60) is only padded to two digits, never cut, so 100 hours prints "100:00:00".
    const std::int64_t m = s / 60;
    return QStringLiteral("%1:%2:%3")
        .arg(m / 60, 2, 10, QLatin1Char('0'))
        .arg(m % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString timeText(std::int64_t elapsedMs, std::int64_t totalMs, int kind) {
    // Example: 600000 ms total and 65000 ms elapsed give "00:10:00 / 00:01:05".
    return formatTime(totalMs, kind) + QStringLiteral(" / ") + formatTime(elapsedMs, kind);
}

std::int64_t timeFilled(std::int64_t elapsedMs, std::int64_t totalMs, int width, int knobWidth) {
    // room is negative when the knob is wider than the slider; the min and then the max below pull
    // filled to 0 in that case.
    const std::int64_t room = std::int64_t(width) - knobWidth;
    std::int64_t filled = 0;
    // A total of 0 or less (no known length) leaves the knob at 0, with no division. Example:
    // 30000 of 60000 ms on a 110-wide slider with a 10-wide knob gives room 100 and filled 50.
    if (totalMs > 0) {
        filled = elapsedMs * room / totalMs;
        filled = std::min(filled, room);
        filled = std::max<std::int64_t>(filled, 0);
    }
    return filled;
}

int volumeKnobOffset(int volume, int trackWidth, int knobWidth) {
    // Integer division rounds down. Example: volume 50 on a 60-wide track with a 10-wide knob
    // gives an offset of 25.
    return volume * (trackWidth - knobWidth) / 100;
}

std::optional<double> dragFraction(int x, int left, int right, int knobWidth) {
    // Half the knob is cut off each end, so fraction 0 and 1 put the knob's centre at the slider's
    // ends. Example: left 0, right 110, knob 10 gives lo 5 and hi 105, so x 55 gives 0.5 and x 0
    // is clamped to 0.
    const int half = knobWidth / 2;
    const int lo = left + half;
    const int hi = right - half;
    if (hi - lo <= 0)
        return std::nullopt;
    return std::clamp(double(x - lo) / double(hi - lo), 0.0, 1.0);
}

std::int64_t dragTime(double fraction, std::int64_t totalMs) {
    // Truncates toward zero, so 0.5 of 60001 ms gives 30000.
    return static_cast<std::int64_t>(std::trunc(fraction * double(totalMs)));
}

std::optional<std::int64_t> sliderTime(int x, int left, int right, int knobWidth,
                                       std::int64_t totalMs) {
    const auto f = dragFraction(x, left, right, knobWidth);
    if (!f)
        return std::nullopt;
    return dragTime(*f, totalMs);
}

QRect tipRect(QSize size, int pointerX, int anchorTop, int anchorBottom, int gap,
              const QRect& screen) {
    int x = pointerX - size.width() / 2;
    int y = anchorTop - gap - size.height();
    // A tip that would start above the screen goes below the anchor instead; the clamp below can
    // still move it back up.
    if (y < screen.top())
        y = anchorBottom + gap;
    // Kept whole on the screen; a screen narrower than the tip shows its left part.
    x = std::max(std::min(x, screen.left() + screen.width() - size.width()), screen.left());
    // The max is applied last, so on a screen shorter than the tip its top edge stays on screen.
    y = std::max(std::min(y, screen.top() + screen.height() - size.height()), screen.top());
    return QRect(QPoint(x, y), size);
}

int dragVolume(double fraction) {
    // Adding 0.5 before truncating rounds a non-negative fraction to the nearest step: 0.356 gives
    // 36.1, which becomes 36.
    return static_cast<int>(std::trunc(fraction * 100.0 + 0.5));
}

std::vector<int> tileWidths(int width, int imageWidth) {
    std::vector<int> tiles;
    // A negative width gives a negative quotient, which means no tiles.
    if (imageWidth <= 0 || width / imageWidth < 0)
        return tiles;
    int done = 0;
    int tw = imageWidth;
    // Runs width / imageWidth + 1 passes: whole images, then the remainder. Width 25 with image 10
    // gives {10, 10, 5}. Width 20 gives {10, 10}, because the last pass has 0 left and is skipped.
    for (int pass = 0; pass <= width / imageWidth; ++pass) {
        if (done + tw > width)
            tw = width - done;
        if (tw > 0) {
            tiles.push_back(tw);
            done += tw;
        }
    }
    return tiles;
}

Placement placeBeside(int x, QSize size, int direction, int yOffset, int barHeight) {
    // Centres the control vertically, then moves it down. Example: bar 30, image 20 and yOffset 3
    // give y = 8.
    const int y = yOffset + (barHeight - size.height()) / 2;
    if (direction > 0)
        return {QRect(QPoint(x, y), size), x + size.width() + 1};
    // Going left, the control ends just before x, and next is one further pixel to the left.
    return {QRect(QPoint(x - size.width(), y), size), x - size.width() - 1};
}

QRect timeBarRect(int x, int width, int height, int barHeight) {
    // A negative width, when the left and right groups overlap, becomes an empty rectangle 4
    // pixels below the vertically centred position.
    return QRect(x, (barHeight - height) / 2 + 4, std::max(width, 0), height);
}

AutoHideStep autoHideStep(const AutoHideInput& in) {
    // With the cursor over the bar nothing happens and movement is false, so the activity time is
    // not restarted while the bar holds the cursor.
    if (in.activityTick == 0 || in.cursorOverBar)
        return {AutoHideAction::none, false};
    // Moves under movementPixels on both axes count as resting, so small jitter does not restart
    // the timer.
    const bool resting = std::abs(in.cursor.x() - in.lastCursor.x()) < movementPixels &&
                         std::abs(in.cursor.y() - in.lastCursor.y()) < movementPixels;
    if (resting) {
        // Unsigned subtraction stays correct across the 32-bit tick wrap: activity 0xFFFFFF00 and
        // now 100 differ by 356.
        const bool idle = std::uint32_t(in.now - in.activityTick) > autoHideDelayMs;
        return {idle && in.visible ? AutoHideAction::hide : AutoHideAction::none, false};
    }
    // Real movement shows a hidden bar and restarts the activity time.
    return {in.visible ? AutoHideAction::none : AutoHideAction::show, true};
}

std::uint32_t armedTick(std::uint32_t tick) {
    // A tick that lands on 0 would read as disarmed, so it becomes 1.
    return tick != 0 ? tick : 1;
}

std::vector<ButtonChange> buttonChanges(int engineState, int listCount, bool canSkip,
                                        bool fullScreen) {
    // The entries are applied in order, so a later entry for the same id overrides an earlier one.
    // Here order[2] and order[3] are hidden, and order[0] and order[1] are shown and enabled.
    const ButtonOrder& order = engineState == statePlaying  ? playingButtons
                               : engineState == statePaused ? pausedButtons
                                                            : idleButtons;
    std::vector<ButtonChange> changes = {
        {order[2], false, false}, {order[3], false, false},  {order[0], true, true},
        {order[1], true, true},   {IDC_PREV, true, canSkip}, {IDC_NEXT, true, canSkip},
    };
    // Outside playing, this entry comes after the order entries and so decides Play. It is enabled
    // only with at least one playlist entry.
    if (engineState != statePlaying)
        changes.push_back({IDC_PLAY, true, listCount >= 1});
    // Exactly one of the two full-screen buttons is shown and enabled.
    changes.push_back({IDC_FULLSCREEN, !fullScreen, !fullScreen});
    changes.push_back({IDC_LEAVE_FULLSCREEN, fullScreen, fullScreen});
    return changes;
}

} // namespace bar

/*
 * Works out the main window's client size and its two child rectangles from plain sizes. It covers
 * the bar's strip, the minimum to grow to, the first size and the split between video and bar. A
 * non-empty largest caps both the minimum and the first size.
 */
#include "app/LayoutPlan.h"

#include <algorithm>

int barSpaceFor(bool fullScreen, bool barVisible, int barHeight) {
    return fullScreen && !barVisible ? 0 : barHeight;
}

namespace {

// The minimum, kept within what the screen holds: a window larger than its screen hides
// its own controls and title bar.
QSize minimumClient(int barSpace, QSize largest) {
    // Example with barSpace 40 and a work area whose client is 600×300: the minimum 480×340 is
    // bounded to 480×300.
    QSize minimum(minimumClientWidth, barSpace + minimumVideoHeight);
    if (!largest.isEmpty())
        minimum = minimum.boundedTo(largest);
    return minimum;
}

} // namespace

QSize wantedClientSize(QSize client, int barSpace, bool fullScreen, QSize largest) {
    if (fullScreen)
        return client;
    const QSize minimum = minimumClient(barSpace, largest);
    const int width = std::max(client.width(), minimum.width());
    // A video area already 300 or more high keeps the height as it is; only a shorter one grows to
    // the minimum height.
    const int height = client.height() - barSpace >= minimumVideoHeight
                           ? client.height()
                           : std::max(client.height(), minimum.height());
    return {width, height};
}

QSize largestClientSize(QSize workArea, QMargins frame) {
    return QSize(std::max(1, workArea.width() - frame.left() - frame.right()),
                 std::max(1, workArea.height() - frame.top() - frame.bottom()));
}

QSize firstClientSize(int barSpace, QSize largest) {
    const QSize wanted(defaultVideoWidth, defaultVideoHeight + barSpace);
    return largest.isEmpty() ? wanted : wanted.boundedTo(largest);
}

ChildPlacement placeChildren(QSize client, int barSpace, int barHeight) {
    const int w = client.width();
    const int h = client.height();
    // With barSpace 0 the video takes the whole height, and the bar's rectangle lies over its
    // bottom strip.
    return {QRect(0, 0, w, h - barSpace), QRect(0, h - barHeight, w, barHeight)};
}

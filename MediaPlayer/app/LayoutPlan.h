#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// The main window's layout as arithmetic, with no window involved.

inline constexpr int defaultVideoWidth = 672;
inline constexpr int defaultVideoHeight = 420;
inline constexpr int minimumClientWidth = 480;
inline constexpr int minimumVideoHeight = 300;

// The strip the bar takes from the video: none while it hides itself in full screen.
int barSpaceFor(bool fullScreen, bool barVisible, int barHeight);

// The client size the window must grow to. In full screen the window is the screen, so the
// minimum is not enforced there: it would push the window past a small screen's edges.
// Windowed, the minimum goes no further than `largest`, the client the screen's work area
// holds (an empty size: no such limit).
QSize wantedClientSize(QSize client, int barSpace, bool fullScreen, QSize largest = {});

// The client a work area holds with the frame around it.
QSize largestClientSize(QSize workArea, QMargins frame);
// The first window's client: the default video size over the bar, made smaller where the
// work area is smaller, but never below the minimum unless the work area is smaller still.
QSize firstClientSize(int barSpace, QSize largest);

struct ChildPlacement {
    QRect video;
    QRect bar;
};

// The video on top of the bar space, the bar at the bottom at its own height (it keeps
// its place while hidden).
ChildPlacement placeChildren(QSize client, int barSpace, int barHeight);

#pragma once

// How the engine fits the picture into the render window, and the render window that keeps
// the fitted picture's width even: with plain X11 the engine converts and scales every
// picture on the CPU, and an odd width sends that down a path that costs about twice as much.

#include "playback/MediaPlayer.h"

#include <QRect>
#include <QSize>

namespace fit {

// The picture's width once the engine fits it, centred and whole, into a window of the given
// size on a screen of square pixels: the width that fills the height, rounded down, when that
// fits, otherwise the window's width. 0 for an empty picture or window.
int fittedWidth(const PictureShape& shape, QSize window);

// The part of area the engine is given to draw in: all of it when the fitted picture's width
// is even, otherwise narrowed, centred, to that width less one (the picture then fills the
// narrowed width). The top and bottom edges never move.
QRect evenFit(const PictureShape& shape, const QRect& area);

} // namespace fit

#pragma once

// Where a decoded picture goes in the render window: pure arithmetic, no engine or window.

#include <QRect>
#include <QSize>

// A picture as the engine hands it over: upright (the engine turns a rotated one), in its
// visible size, with the file's sample aspect ratio (the width of a sample over its height).
struct PictureShape {
    QSize size;
    int sarNum = 1;
    int sarDen = 1;

    bool operator==(const PictureShape&) const = default;
};

// The picture's place in a window of the given size: the largest rectangle of the picture's
// displayed aspect that fits, centred, of an even width where the window allows (the scaler
// is several times slower on odd widths). Empty when either has no area.
QRect fitPicture(const PictureShape& picture, QSize window);

// The shape of the pictures the engine hands over. offered: the size the engine offers (the
// decoder's buffer, taller or wider than the picture by its alignment, turned upright);
// track: the picture's own size as the file gives it (not turned); quarterTurn: whether the
// file's rotation is 90 or 270 degrees, so that width and height trade places and the
// sample aspect inverts. A track size that does not fit in the offered one is not trusted.
PictureShape uprightShape(QSize offered, QSize track, int sarNum, int sarDen, bool quarterTurn);

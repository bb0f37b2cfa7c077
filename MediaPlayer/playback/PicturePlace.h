#pragma once

// Where a decoded picture goes in the render window, for the player's own picture output:
// pure arithmetic, no engine or window. The shapes are those the engine hands over: upright
// (the engine turns a rotated picture), in their visible size, with the sample aspect.

#include "playback/MediaPlayer.h"

#include <QRect>
#include <QSize>

// The picture's place in a window of the given size: the largest rectangle of the picture's
// displayed aspect that fits, centred, of an even width and height where the window allows
// (the scaler is several times slower on odd ones). Empty when either has no area.
QRect fitPicture(const PictureShape& picture, QSize window);

// The shape of the pictures the engine hands over. offered: the size the engine offers (the
// decoder's buffer, taller or wider than the picture by its alignment, turned upright);
// track: the picture's own size as the file gives it (not turned); quarterTurn: whether the
// file's rotation is 90 or 270 degrees, so that width and height trade places and the
// sample aspect inverts. A track size that does not fit in the offered one is not trusted.
PictureShape uprightShape(QSize offered, QSize track, int sarNum, int sarDen, bool quarterTurn);

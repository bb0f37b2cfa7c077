#include "playback/PicturePlace.h"

#include <algorithm>
#include <cstdint>

QRect fitPicture(const PictureShape& picture, QSize window) {
    if (picture.isEmpty() || window.isEmpty())
        return {};
    // The displayed width over height is (w * sarNum) / (h * sarDen); compared in integers.
    const std::int64_t aspectW = std::int64_t(picture.width) * picture.sarNum;
    const std::int64_t aspectH = std::int64_t(picture.height) * picture.sarDen;
    std::int64_t width = window.width();
    std::int64_t height = window.height();
    if (width * aspectH > height * aspectW) // the window is wider: full height
        width = std::max<std::int64_t>(1, (height * aspectW + aspectH / 2) / aspectH);
    else
        height = std::max<std::int64_t>(1, (width * aspectH + aspectW / 2) / aspectW);
    if (width % 2 != 0 && width > 1)
        width = width + 1 <= window.width() ? width + 1 : width - 1;
    // An odd height keeps libswscale's colour conversion off its fast path too (1 ms
    // against 0.2 ms a picture at 1110 x 625 against 1110 x 624).
    if (height % 2 != 0 && height > 1)
        height = height + 1 <= window.height() ? height + 1 : height - 1;
    const int w = int(width);
    const int h = int(height);
    return QRect((window.width() - w) / 2, (window.height() - h) / 2, w, h);
}

PictureShape uprightShape(QSize offered, QSize track, int sarNum, int sarDen, bool quarterTurn) {
    PictureShape shape;
    const QSize visible = quarterTurn ? track.transposed() : track;
    const bool fits = !visible.isEmpty() && visible.width() <= offered.width() &&
                      visible.height() <= offered.height();
    const QSize size = fits ? visible : offered;
    shape.width = size.width();
    shape.height = size.height();
    if (sarNum > 0 && sarDen > 0) {
        shape.sarNum = quarterTurn ? sarDen : sarNum;
        shape.sarDen = quarterTurn ? sarNum : sarDen;
    }
    return shape;
}

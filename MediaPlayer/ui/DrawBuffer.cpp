#include "ui/DrawBuffer.h"

#include <QtMath>

bool DrawBuffer::make(int w, int h, qreal r) {
    release();
    if (w <= 0 || h <= 0 || r <= 0)
        return false;
    // RGB32 copies onto the window's backing store without blending.
    QImage made(qCeil(w * r), qCeil(h * r), QImage::Format_RGB32);
    if (made.isNull())
        return false;
    made.setDevicePixelRatio(r);
    made.fill(0);
    pixels = std::move(made);
    logical = QSize(w, h);
    return true;
}

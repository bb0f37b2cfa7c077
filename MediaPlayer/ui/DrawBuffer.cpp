#include "ui/DrawBuffer.h"

bool DrawBuffer::make(int w, int h) {
    release();
    if (w <= 0 || h <= 0)
        return false;
    // RGB32 copies onto the window's backing store without blending.
    QImage made(w, h, QImage::Format_RGB32);
    if (made.isNull())
        return false;
    made.fill(0);
    pixels = std::move(made);
    return true;
}

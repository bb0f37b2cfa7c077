#pragma once

#include <QImage>

// An off-screen image of the control bar, 32 bits a pixel, black when made.
class DrawBuffer {
public:
    bool valid() const { return !pixels.isNull(); }
    int width() const { return pixels.width(); }
    int height() const { return pixels.height(); }
    // Whether the buffer is valid and holds at least w by h pixels: it is only ever grown.
    bool covers(int w, int h) const { return valid() && width() >= w && height() >= h; }
    // Makes a new w by h buffer; false (and an empty buffer) when it cannot be made.
    bool make(int w, int h);
    void release() { pixels = QImage(); }
    QImage& image() { return pixels; }
    const QImage& image() const { return pixels; }

private:
    QImage pixels;
};

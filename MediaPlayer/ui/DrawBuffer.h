#pragma once

#include <QImage>
#include <QRect>

// An off-screen image of the control bar, 32 bits a pixel, black when made. Its size is in
// the window's logical pixels; it holds as many device pixels as the screen's density asks.
class DrawBuffer {
public:
    bool valid() const { return !pixels.isNull(); }
    int width() const { return logical.width(); }
    int height() const { return logical.height(); }
    QRect rect() const { return QRect(QPoint(0, 0), logical); }
    qreal ratio() const { return pixels.devicePixelRatio(); }
    // Whether the buffer is valid, of the ratio, and holds at least w by h: it is only ever
    // grown.
    bool covers(int w, int h, qreal r) const {
        return valid() && ratio() == r && width() >= w && height() >= h;
    }
    bool covers(int w, int h) const { return valid() && width() >= w && height() >= h; }
    // Makes a new w by h buffer at the device pixel ratio; false (and an empty buffer) when
    // it cannot be made.
    bool make(int w, int h, qreal r = 1.0);
    void release() {
        pixels = QImage();
        logical = QSize();
    }
    QImage& image() { return pixels; }
    const QImage& image() const { return pixels; }

private:
    QImage pixels;
    QSize logical;
};

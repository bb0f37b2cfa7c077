#include "ui/ChapterMarks.h"

#include "ui/BarGeometry.h"

#include <QColor>
#include <QPainter>

std::vector<int> ChapterMarks::positions(const std::vector<MediaChapter>& chapters,
                                         std::int64_t totalMs, int sliderWidth, int knobWidth) {
    std::vector<int> xs;
    if (totalMs <= 0 || sliderWidth <= knobWidth)
        return xs;
    for (const MediaChapter& c : chapters) {
        // The first chapter starts where the slider does: a mark there would say nothing.
        if (c.startMs <= 0 || c.startMs >= totalMs)
            continue;
        const int x =
            int(bar::timeFilled(c.startMs, totalMs, sliderWidth, knobWidth)) + knobWidth / 2;
        if (xs.empty() || x > xs.back() + width)
            xs.push_back(x);
    }
    return xs;
}

void ChapterMarks::draw(QPainter& painter, const QRect& slider, const std::vector<int>& xs) {
    // Whole logical pixels, filled rather than stroked: at twice the density each is two
    // device pixels, edges on the pixel grid.
    const QColor notch{QRgb(notchColour)};
    QColor edge{QRgb(edgeColour)};
    edge.setAlphaF(0.75f);
    for (const int x : xs) {
        const int left = slider.left() + x;
        painter.fillRect(QRect(left, slider.top() + top, width, bottom - top), notch);
        // A light edge beside it, as the groove's own light line under it: cut in, not laid on.
        painter.fillRect(QRect(left + width, slider.top() + top + 1, 1, bottom - top - 1), edge);
    }
}

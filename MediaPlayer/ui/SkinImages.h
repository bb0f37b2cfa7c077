#pragma once

// Skin images come at their design size and at twice it. A screen of higher density draws
// the larger one, so the bar and the logo stay sharp; the layout always uses the design size.

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

// Which image a device pixel ratio draws: 1 for the design size, 2 for twice it. Ratios
// between (1.25, 1.5) draw the larger one scaled down, which stays sharper than the smaller
// one scaled up.
int skinScaleFor(qreal devicePixelRatio);
// The image for the ratio: doubled where the ratio wants it and there is one, else base.
const QImage& skinForRatio(const QImage& base, const QImage& doubled, qreal devicePixelRatio);
// Draws the image into the logical rectangle at the painter's density: the doubled one where
// the density wants it, scaled smoothly (not by dropping pixels) between densities.
void drawSkinImage(QPainter& painter, const QRect& target, const QImage& base,
                   const QImage& doubled);
// The named image's @2x resource, marked as twice as dense as base; null when it is missing
// or not exactly twice base's size (it would not fit the layout).
QImage loadDoubledSkin(const QString& name, const QImage& base);

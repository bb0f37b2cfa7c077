/*
 * Picks a skin image at its design size or at twice it by the device pixel ratio, draws it
 * smoothly into a logical rectangle, and loads the doubled image only when it is exactly twice the
 * base.
 */
#include "ui/SkinImages.h"

#include "platform/Resources.h"

int skinScaleFor(qreal devicePixelRatio) {
    // Any ratio above 1, such as 1.25, picks 2; a ratio of exactly 1 picks 1.
    return devicePixelRatio > 1.0 ? 2 : 1;
}

const QImage& skinForRatio(const QImage& base, const QImage& doubled, qreal devicePixelRatio) {
    return skinScaleFor(devicePixelRatio) == 2 && !doubled.isNull() ? doubled : base;
}

void drawSkinImage(QPainter& painter, const QRect& target, const QImage& base,
                   const QImage& doubled) {
    const qreal ratio = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, skinForRatio(base, doubled, ratio));
    // Puts back the caller's own smoothing hint.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

QImage loadDoubledSkin(const QString& name, const QImage& base) {
    const auto bytes = platform::findPngResource(name + QStringLiteral("@2x"));
    if (!bytes || base.isNull())
        return QImage();
    QImage doubled = QImage::fromData(*bytes, "PNG");
    if (doubled.size() != base.size() * 2)
        return QImage();
    doubled.setDevicePixelRatio(2);
    return doubled;
}

/*
 * Tests how a skin picks between a base bitmap and its doubled version. skinScaleFor maps a device
 * pixel ratio to scale 1 or 2, and skinForRatio returns a reference to the image to draw.
 * loadDoubledSkin finds the doubled resource for a base and checks its size. Ratios above 1 choose
 * the doubled image, and a null doubled image always falls back to the base.
 */
#include "ui/SkinImages.h"

#include "platform/Resources.h"

#include <gtest/gtest.h>

namespace {

TEST(SkinImagesTest, DenserScreensDrawTheDoubledImage) {
    const QImage base(36, 32, QImage::Format_ARGB32);
    QImage doubled(72, 64, QImage::Format_ARGB32);
    doubled.setDevicePixelRatio(2);
    const struct {
        qreal ratio;
        int scale;
    } cases[] = {{0.5, 1}, {1.0, 1}, {1.25, 2}, {1.5, 2}, {2.0, 2}, {3.0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ratio);
        EXPECT_EQ(skinScaleFor(c.ratio), c.scale);
        // Addresses are compared because skinForRatio returns a reference to one of its two
        // arguments. For ratio 1.25, for example, the scale is 2, so it must be the doubled image
        // itself.
        EXPECT_EQ(&skinForRatio(base, doubled, c.ratio), c.scale == 2 ? &doubled : &base);
        EXPECT_EQ(&skinForRatio(base, QImage(), c.ratio), &base) << "no doubled image: the base";
    }
}

// The shipped images all have their doubled versions; one of the wrong size is not used.
TEST(SkinImagesTest, DoubledImagesAreExactlyTwiceTheirBase) {
    for (const char* name : {"IDB_PLAY", "IDB_BAR_BKG", "IDB_TIME_BALL", "IDB_VOLUME_BAR", "142"}) {
        SCOPED_TRACE(name);
        const auto bytes = platform::findPngResource(QString::fromLatin1(name));
        ASSERT_TRUE(bytes);
        const QImage base = QImage::fromData(*bytes, "PNG");
        const QImage doubled = loadDoubledSkin(QString::fromLatin1(name), base);
        ASSERT_FALSE(doubled.isNull());
        EXPECT_EQ(doubled.size(), base.size() * 2);
        EXPECT_EQ(doubled.devicePixelRatio(), 2.0);
        // The doubled image, at ratio 2, must lay out at the base's size in device-independent
        // pixels.
        EXPECT_EQ(doubled.deviceIndependentSize(), QSizeF(base.size()));
    }
    // A 35 by 32 base cannot match any image exactly twice its size, so the real doubled IDB_PLAY
    // is refused. An unknown name gives a null image too.
    const QImage odd(35, 32, QImage::Format_ARGB32);
    EXPECT_TRUE(loadDoubledSkin(QStringLiteral("IDB_PLAY"), odd).isNull());
    EXPECT_TRUE(loadDoubledSkin(QStringLiteral("NO_SUCH_IMAGE"), odd).isNull());
}

} // namespace

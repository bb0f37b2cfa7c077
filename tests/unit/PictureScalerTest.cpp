#include "playback/PictureScaler.h"

#include "NamedCases.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namedcases::PrintTo;

struct ScaleCase {
    const char* name;
    QSize from;
    QSize to;
};

class PictureScalerTest : public testing::TestWithParam<ScaleCase> {};

// The converter's fast path writes rows in groups of pixels: every pixel of every row must
// come out, at any width, and the colour must be the picture's.
TEST_P(PictureScalerTest, WritesEveryPixelInThePicturesColour) {
    const ScaleCase& c = GetParam();
    const int lumaPitch = (c.from.width() + 63) / 64 * 64;
    const int chromaPitch = ((c.from.width() + 1) / 2 + 63) / 64 * 64;
    const int chromaRows = (c.from.height() + 1) / 2;
    // Limited-range mid grey with no colour.
    std::vector<std::uint8_t> y(std::size_t(lumaPitch * c.from.height()), 126);
    std::vector<std::uint8_t> u(std::size_t(chromaPitch * chromaRows), 128);
    std::vector<std::uint8_t> v(u);
    const std::uint8_t* const planes[3] = {y.data(), u.data(), v.data()};
    const int pitches[3] = {lumaPitch, chromaPitch, chromaPitch};

    QImage image = PictureScaler::makeImage(c.to);
    ASSERT_FALSE(image.isNull());
    image.fill(QColor(255, 0, 255));
    PictureScaler scaler;
    ASSERT_TRUE(scaler.scale(planes, pitches, c.from, image));
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column) {
            const QRgb pixel = image.pixel(column, row);
            ASSERT_NEAR(qRed(pixel), 128, 3) << column << "," << row;
            ASSERT_NEAR(qGreen(pixel), 128, 3) << column << "," << row;
            ASSERT_NEAR(qBlue(pixel), 128, 3) << column << "," << row;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureScalerTest,
                         testing::Values(ScaleCase{"Same", {160, 120}, {160, 120}},
                                         ScaleCase{"OddSame", {161, 121}, {161, 121}},
                                         ScaleCase{"UpToOddWidth", {160, 120}, {693, 520}},
                                         ScaleCase{"UpToEvenNotGroup", {160, 120}, {692, 519}},
                                         ScaleCase{"Down", {320, 240}, {100, 75}},
                                         ScaleCase{"OnePixel", {64, 48}, {1, 1}}),
                         caseName);

// An image whose rows end at the last pixel would lose pixels: refused, not half written.
TEST(PictureScalerRows, RefusesRowsWithoutRoomForWholeGroups) {
    std::vector<std::uint8_t> plane(64 * 64, 128);
    const std::uint8_t* const planes[3] = {plane.data(), plane.data(), plane.data()};
    const int pitches[3] = {64, 64, 64};
    QImage tight(QSize(30, 20), QImage::Format_RGB32); // 120 bytes a row
    PictureScaler scaler;
    EXPECT_FALSE(scaler.scale(planes, pitches, QSize(64, 48), tight));
}

} // namespace

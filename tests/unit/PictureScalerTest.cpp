#include "playback/PictureScaler.h"

#include "NamedCases.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using namedcases::PrintTo;

struct ScaleCase {
    const char* name;
    QSize from;
    QSize to;
};

class PictureScalerTest : public testing::TestWithParam<ScaleCase> {};

// A picture in limited-range mid grey with no colour, in planes with rows of whole 64 bytes.
struct GreyPicture {
    explicit GreyPicture(QSize size)
        : lumaPitch((size.width() + 63) / 64 * 64),
          chromaPitch(((size.width() + 1) / 2 + 63) / 64 * 64),
          y(std::size_t(lumaPitch * size.height()), 126),
          u(std::size_t(chromaPitch * ((size.height() + 1) / 2)), 128), v(u) {}
    int lumaPitch;
    int chromaPitch;
    std::vector<std::uint8_t> y, u, v;
    const std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    int pitches[3] = {lumaPitch, chromaPitch, chromaPitch};
};

// Every pixel written, in the picture's colour; the first one off is reported.
testing::AssertionResult allMidGrey(const QImage& image) {
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column) {
            const QRgb pixel = image.pixel(column, row);
            for (const int channel : {qRed(pixel), qGreen(pixel), qBlue(pixel)})
                if (std::abs(channel - 128) > 3)
                    return testing::AssertionFailure()
                           << "pixel " << column << "," << row << " is " << std::hex << pixel;
        }
    return testing::AssertionSuccess();
}

// The converters write rows in groups of pixels: every pixel of every row must come out, at
// any width, and the colour must be the picture's.
TEST_P(PictureScalerTest, WritesEveryPixelInThePicturesColour) {
    const ScaleCase& c = GetParam();
    const GreyPicture picture(c.from);
    QImage image = PictureScaler::makeImage(c.to);
    ASSERT_FALSE(image.isNull());
    image.fill(QColor(255, 0, 255));
    PictureScaler scaler;
    ASSERT_TRUE(scaler.scale(picture.planes, picture.pitches, c.from, image));
    EXPECT_TRUE(allMidGrey(image));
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

    // Converted at its own size, a picture's rows are read in whole groups too.
    QImage roomy = PictureScaler::makeImage(QSize(30, 20));
    const int tightPitches[3] = {30, 15, 15};
    EXPECT_FALSE(scaler.scale(planes, tightPitches, QSize(30, 20), roomy));
    const int groupPitches[3] = {32, 16, 16};
    EXPECT_TRUE(scaler.scale(planes, groupPitches, QSize(30, 20), roomy));
}

} // namespace

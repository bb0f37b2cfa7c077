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

// A picture of one colour, a limited-range dark grey unless told, in planes with rows of whole
// 64 bytes.
struct GreyPicture {
    explicit GreyPicture(QSize size, std::uint8_t luma = 60, std::uint8_t cb = 128,
                         std::uint8_t cr = 128)
        : lumaPitch((size.width() + 63) / 64 * 64),
          chromaPitch(((size.width() + 1) / 2 + 63) / 64 * 64),
          y(std::size_t(lumaPitch * size.height()), luma),
          u(std::size_t(chromaPitch * ((size.height() + 1) / 2)), cb),
          v(std::size_t(chromaPitch * ((size.height() + 1) / 2)), cr) {}
    int lumaPitch;
    int chromaPitch;
    std::vector<std::uint8_t> y, u, v;
    const std::uint8_t* planes[3] = {y.data(), u.data(), v.data()};
    int pitches[3] = {lumaPitch, chromaPitch, chromaPitch};
};

// Every pixel written, in the colour given (within two levels: libswscale rounds); the first
// one off is reported.
testing::AssertionResult allOf(const QImage& image, QRgb colour) {
    for (int row = 0; row < image.height(); ++row)
        for (int column = 0; column < image.width(); ++column) {
            const QRgb pixel = image.pixel(column, row);
            if (std::abs(qRed(pixel) - qRed(colour)) > 2 ||
                std::abs(qGreen(pixel) - qGreen(colour)) > 2 ||
                std::abs(qBlue(pixel) - qBlue(colour)) > 2)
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
    // Limited range: 60 is 51 of 255. Read as full range it would stay 60.
    EXPECT_TRUE(allOf(image, qRgb(51, 51, 51)));
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureScalerTest,
                         testing::Values(ScaleCase{"Same", {160, 120}, {160, 120}},
                                         ScaleCase{"OddSame", {161, 121}, {161, 121}},
                                         ScaleCase{"UpToOddWidth", {160, 120}, {693, 520}},
                                         ScaleCase{"UpToEvenNotGroup", {160, 120}, {692, 519}},
                                         ScaleCase{"Down", {320, 240}, {100, 75}},
                                         ScaleCase{"OnePixel", {64, 48}, {1, 1}}),
                         caseName);

struct ColourCase {
    const char* name;
    PictureColour colour;
    int height; // of the picture: what an untagged one's matrix is guessed from
    std::uint8_t y, cb, cr;
    QRgb expected;
};

class PictureScalerColourTest : public testing::TestWithParam<ColourCase> {};

// Each matrix and range turns the same colour's numbers into it; a wrong matrix or range is
// off by tens of levels on these.
TEST_P(PictureScalerColourTest, ConvertsWithTheFilesMatrixAndRange) {
    const ColourCase& c = GetParam();
    const QSize size(64, c.height);
    const GreyPicture picture(size, c.y, c.cb, c.cr);
    QImage image = PictureScaler::makeImage(size);
    PictureScaler scaler;
    ASSERT_TRUE(scaler.scale(picture.planes, picture.pitches, size, image, c.colour));
    EXPECT_TRUE(allOf(image, c.expected));
}

// Pure red and a dark grey in each: the numbers the standards give.
INSTANTIATE_TEST_SUITE_P(
    Matrices, PictureScalerColourTest,
    testing::Values(
        ColourCase{"Red601", {6, 6, 6, false}, 720, 81, 90, 240, qRgb(255, 0, 0)},
        ColourCase{"Red709", {1, 1, 1, false}, 480, 63, 102, 240, qRgb(255, 0, 0)},
        ColourCase{"Red2020", {9, 9, 14, false}, 480, 74, 97, 240, qRgb(255, 0, 0)},
        ColourCase{"Red601Full", {6, 6, 6, true}, 480, 76, 85, 255, qRgb(255, 0, 0)},
        ColourCase{"Red709Full", {1, 1, 1, true}, 720, 54, 99, 255, qRgb(255, 0, 0)},
        ColourCase{"DarkGreyFull", {1, 1, 1, true}, 480, 40, 128, 128, qRgb(40, 40, 40)},
        ColourCase{"DarkGreyLimited", {1, 1, 1, false}, 480, 40, 128, 128, qRgb(28, 28, 28)},
        // Untagged: BT.709 above 576 lines, BT.601 up to it.
        ColourCase{"UntaggedTall", {}, 720, 63, 102, 240, qRgb(255, 0, 0)},
        ColourCase{"UntaggedShort", {}, 576, 81, 90, 240, qRgb(255, 0, 0)}),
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

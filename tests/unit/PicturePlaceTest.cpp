/*
 * Checks two functions. fitPicture places a picture centred in a window, at the aspect it is shown
 * with and with even sides. uprightShape takes a picture's shape from the size the decoder offers,
 * the track's own size, its sample aspect and whether the engine turned it a quarter. Both are
 * table-driven parameterised tests whose instances are named by caseName.
 */
#include "playback/PicturePlace.h"

#include "NamedCases.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;

struct FitCase {
    const char* name;
    PictureShape picture;
    QSize window;
    QRect expected;
};

class PicturePlaceTest : public testing::TestWithParam<FitCase> {};

TEST_P(PicturePlaceTest, FitsCentredWithTheDisplayedAspectAndEvenSides) {
    const FitCase& c = GetParam();
    const QRect fitted = fitPicture(c.picture, c.window);
    EXPECT_EQ(fitted, c.expected);
    if (fitted.isEmpty())
        return;
    EXPECT_TRUE(QRect(QPoint(), c.window).contains(fitted));
    // Centred to the pixel; even wherever the window leaves room for it.
    EXPECT_LE(std::abs(fitted.left() - (c.window.width() - fitted.right() - 1)), 1);
    EXPECT_LE(std::abs(fitted.top() - (c.window.height() - fitted.bottom() - 1)), 1);
    // A one-column window cannot hold an even width, and OneColumnWindow's fitted height is 1,
    // hence the extra conditions on both checks.
    if (c.window.width() > 1) {
        EXPECT_EQ(fitted.width() % 2, 0);
    }
    if (c.window.height() > 1 && fitted.height() > 1) {
        EXPECT_EQ(fitted.height() % 2, 0);
    }
}

// Worked cases: AnamorphicIn4By3 shows 720 x 576 as 1024 x 576, fitted to 800 x 450 with (600 -
// 450) / 2 = 75 above it. Portrait would be 1080 * 1080 / 1920 = 607.5 wide, made 608, with (1920
// - 608) / 2 = 656 to its left. An empty window, an empty picture or a zero aspect numerator gives
// an empty rectangle.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PicturePlaceTest,
    testing::Values(FitCase{"HdFullScreen", {1280, 720}, {1920, 1080}, {0, 0, 1920, 1080}},
                    FitCase{"HdOnSmallLaptop", {1280, 720}, {1366, 768}, {0, 0, 1366, 768}},
                    // 1813 x 1020 would be odd: one pixel wider.
                    FitCase{"HdOddWidthMadeEven", {1280, 720}, {1920, 1020}, {53, 0, 1814, 1020}},
                    // 1111 x 625 would be odd both ways: one pixel less each.
                    FitCase{"HdOddSidesMadeEven", {1280, 720}, {1111, 625}, {0, 0, 1110, 624}},
                    FitCase{"HdInTallWindow", {1280, 720}, {640, 1000}, {0, 320, 640, 360}},
                    // 16:9 on screen from 720 x 576 with samples 64:45 wide.
                    FitCase{"Anamorphic", {720, 576, 64, 45}, {1920, 1080}, {0, 0, 1920, 1080}},
                    FitCase{"AnamorphicIn4By3", {720, 576, 64, 45}, {800, 600}, {0, 75, 800, 450}},
                    // A turned phone video, upright: taller than wide.
                    FitCase{"Portrait", {1080, 1920}, {1920, 1080}, {656, 0, 608, 1080}},
                    FitCase{"OneByOne", {1, 1}, {1920, 1080}, {420, 0, 1080, 1080}},
                    FitCase{"OddPicture", {853, 480}, {853, 480}, {0, 0, 852, 480}},
                    FitCase{"OddPictureGrows", {1919, 1079}, {1920, 1080}, {0, 0, 1920, 1080}},
                    FitCase{"OneColumnWindow", {1280, 720}, {1, 500}, {0, 249, 1, 1}},
                    FitCase{"NoWindow", {1280, 720}, {0, 0}, {}},
                    FitCase{"NoPicture", {0, 0}, {640, 480}, {}},
                    FitCase{"NoAspect", {640, 480, 0, 1}, {640, 480}, {}}),
    caseName);

struct ShapeCase {
    const char* name;
    QSize offered;
    QSize track;
    int sarNum;
    int sarDen;
    bool quarterTurn;
    PictureShape expected;
};

class PicturePlaceShapeTest : public testing::TestWithParam<ShapeCase> {};

TEST_P(PicturePlaceShapeTest, TakesTheTrackSizeWithinTheOfferedOne) {
    const ShapeCase& c = GetParam();
    EXPECT_EQ(uprightShape(c.offered, c.track, c.sarNum, c.sarDen, c.quarterTurn), c.expected);
}

// The track size is kept while it fits within the offered one; otherwise the offered size is
// taken. With no track size and no aspect given, the result has square samples.
INSTANTIATE_TEST_SUITE_P(
    Tracks, PicturePlaceShapeTest,
    testing::Values(
        // The decoder's buffer is aligned (H.264 at 720 rows: 738); the picture is not.
        ShapeCase{"AlignedBuffer", {1280, 738}, {1280, 720}, 1, 1, false, {1280, 720, 1, 1}},
        ShapeCase{"Anamorphic", {720, 578}, {720, 576}, 64, 45, false, {720, 576, 64, 45}},
        // Turned upright by the engine: the sizes and the aspect trade places.
        ShapeCase{"QuarterTurn", {738, 1280}, {1280, 720}, 1, 1, true, {720, 1280, 1, 1}},
        ShapeCase{"QuarterTurnWide", {578, 720}, {720, 576}, 64, 45, true, {576, 720, 45, 64}},
        ShapeCase{"NoTrackSize", {320, 240}, {0, 0}, 0, 0, false, {320, 240, 1, 1}},
        ShapeCase{"TrackLargerThanOffered", {320, 240}, {640, 480}, 1, 1, false, {320, 240, 1, 1}}),
    caseName);

} // namespace

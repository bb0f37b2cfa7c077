/*
 * Checks fit::evenFit, which narrows a render area so that the width a picture is fitted to inside
 * it comes out even. A table of chosen areas pins the exact rectangle given back. A sweep over
 * four shapes, five widths and every height from 100 to 1100 then checks, through
 * fit::fittedWidth, three things: the fitted width is even, at most one column is lost, and the
 * given rectangle lies in the area with the same top and bottom.
 */
#include "ui/PictureFit.h"

#include <gtest/gtest.h>

namespace {

constexpr PictureShape hd{1280, 720, 1, 1};
constexpr PictureShape pal{720, 576, 64, 45}; // wide PAL, shown 1024 x 576

TEST(PictureFit, NarrowsTheRenderWindowWhereTheFittedPictureWouldBeOddWide) {
    // Where the width fitted to the full area would be odd, the area loses width and stays
    // centred: 1920 - 1812 = 108 leaves 54 on the left, and 1366 - 1254 = 112 leaves 56. An area
    // already narrower than the picture only drops its last column, so its left stays at 0.
    const struct {
        const char* name;
        PictureShape shape;
        QRect area;
        QRect given;
    } cases[] = {
        {"full screen 1920 x 1080 below the credit line: 1813 wide",
         hd,
         {0, 60, 1920, 1020},
         {54, 60, 1812, 1020}},
        {"five pixels taller: 1822 wide already", hd, {0, 55, 1920, 1025}, {0, 55, 1920, 1025}},
        {"1366 wide, 706 tall: 1255 wide", hd, {0, 62, 1366, 706}, {56, 62, 1254, 706}},
        {"narrower than the picture: it fills the odd width",
         hd,
         {0, 25, 671, 395},
         {0, 25, 670, 395}},
        {"narrower than the picture, even width", hd, {0, 25, 672, 395}, {0, 25, 672, 395}},
        {"pixels not square: 995 wide", pal, {0, 0, 1200, 560}, {103, 0, 994, 560}},
        {"picture not known yet", {}, {0, 25, 671, 395}, {0, 25, 671, 395}},
        {"one pixel wide: nothing narrower to give", hd, {0, 0, 1, 100}, {0, 0, 1, 100}},
        {"no height", hd, {0, 25, 300, 0}, {0, 25, 300, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit::evenFit(c.shape, c.area), c.given) << c.name;
}

// Every window size: the engine's fitted width in the window given is even, and the picture
// loses at most one column for it.
TEST(PictureFit, TheFittedWidthIsEvenAtEveryWindowSize) {
    const PictureShape shapes[] = {hd, pal, {1440, 1080, 4, 3}, {853, 480, 1, 1}};
    for (const PictureShape& shape : shapes)
        for (const int width : {641, 1000, 1001, 1366, 1920})
            for (int height = 100; height <= 1100; ++height) {
                const QRect area(0, 30, width, height);
                const QRect given = fit::evenFit(shape, area);
                const int before = fit::fittedWidth(shape, area.size());
                const int after = fit::fittedWidth(shape, given.size());
                ASSERT_EQ(after % 2, 0)
                    << shape.width << "x" << shape.height << " in " << width << "x" << height;
                ASSERT_TRUE(after == before || after == before - 1) << before << " " << after;
                ASSERT_TRUE(area.contains(given));
                ASSERT_EQ(given.top(), area.top());
                ASSERT_EQ(given.bottom(), area.bottom());
            }
}

} // namespace

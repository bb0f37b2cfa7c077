/*
 * Tests the window layout arithmetic. barSpaceFor gives the height kept for the control bar,
 * wantedClientSize grows a client area to the minimum or keeps it within the largest size the
 * screen allows, and placeChildren splits the result into the video rectangle and the bar
 * rectangle. A table test drives that chain of three calls. A second test checks the first window
 * size computed from a work area and a frame.
 */
#include "app/LayoutPlan.h"

#include "NamedCases.h"

#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;

// One layout case: the client size given and the mode as inputs, then the expected wanted size and
// the video and bar rectangles.
struct PlanCase {
    const char* name;
    QSize client;
    bool fullScreen;
    bool barVisible;
    int barHeight;
    QSize wanted;
    QRect video;
    QRect bar;
};

class LayoutPlanTest : public ::testing::TestWithParam<PlanCase> {};

// The three calls run in order, and each result feeds the next.
TEST_P(LayoutPlanTest, SplitsTheClientAreaAndKeepsTheMinimum) {
    const PlanCase& c = GetParam();
    const int space = barSpaceFor(c.fullScreen, c.barVisible, c.barHeight);
    const QSize wanted = wantedClientSize(c.client, space, c.fullScreen);
    EXPECT_EQ(wanted, c.wanted);
    const ChildPlacement placed = placeChildren(wanted, space, c.barHeight);
    EXPECT_EQ(placed.video, c.video);
    EXPECT_EQ(placed.bar, c.bar);
}

// The bar takes the bottom strip, as in defaultWindow: 456 - 36 = 420 for the video, and the bar
// at y 420. Windowed, a small client grows to a 480 x 300 video plus the bar space, so 336 with a
// 36 bar, 327 with a 27 bar and 300 with none. Full screen never grows, even on a tiny screen.
// There a hidden bar is still placed at y 988 while the video takes all 1024 rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutPlanTest,
    ::testing::Values(
        PlanCase{"defaultWindow",
                 {672, 456},
                 false,
                 true,
                 36,
                 {672, 456},
                 {0, 0, 672, 420},
                 {0, 420, 672, 36}},
        // Windowed, the bar always takes its strip, even when it was hidden.
        PlanCase{"windowedHiddenBar",
                 {800, 600},
                 false,
                 false,
                 36,
                 {800, 600},
                 {0, 0, 800, 564},
                 {0, 564, 800, 36}},
        PlanCase{"tooSmallGrowsToMinimum",
                 {300, 200},
                 false,
                 true,
                 36,
                 {480, 336},
                 {0, 0, 480, 300},
                 {0, 300, 480, 36}},
        PlanCase{"exactMinimumStays",
                 {480, 336},
                 false,
                 true,
                 36,
                 {480, 336},
                 {0, 0, 480, 300},
                 {0, 300, 480, 36}},
        PlanCase{"barWithoutBackground",
                 {300, 200},
                 false,
                 true,
                 27,
                 {480, 327},
                 {0, 0, 480, 300},
                 {0, 300, 480, 27}},
        PlanCase{"fullScreenBarShown",
                 {1280, 1024},
                 true,
                 true,
                 36,
                 {1280, 1024},
                 {0, 0, 1280, 988},
                 {0, 988, 1280, 36}},
        // The hidden bar keeps its place at the bottom while the video fills the screen.
        PlanCase{"fullScreenBarHidden",
                 {1280, 1024},
                 true,
                 false,
                 36,
                 {1280, 1024},
                 {0, 0, 1280, 1024},
                 {0, 988, 1280, 36}},
        PlanCase{"fullScreenOnATinyScreen",
                 {320, 240},
                 true,
                 true,
                 36,
                 {320, 240},
                 {0, 0, 320, 204},
                 {0, 204, 320, 36}},
        PlanCase{
            "noBar", {300, 200}, false, true, 0, {480, 300}, {0, 0, 480, 300}, {0, 300, 480, 0}}),
    caseName);

// The first window and the minimum stay within the work area: a window larger than its
// screen hides its title bar's buttons and its own controls.
TEST(FirstWindowTest, FitsTheWorkAreaKeepingTheMinimumWhereItCan) {
    // largestClientSize takes the frame off the work area: 640 x 480 less 4 + 4 and 24 + 4 gives
    // 632 x 452. firstClientSize caps the 672 x 456 default to that size. With no frame known, 640
    // x 480 stays as the limit, so only the width is cut, giving 640 x 456.
    const struct {
        const char* name;
        QSize workArea;
        QMargins frame;
        QSize first;
    } cases[] = {
        {"a large screen", {1280, 1024}, {4, 24, 4, 4}, {672, 456}},
        {"640 x 480", {640, 480}, {4, 24, 4, 4}, {632, 452}},
        {"scale 2 on 1280 x 800", {640, 400}, {2, 12, 2, 2}, {636, 386}},
        {"smaller than the minimum", {400, 300}, {4, 24, 4, 4}, {392, 272}},
        {"no frame known yet", {640, 480}, {}, {640, 456}},
    };
    // Each case is traced under its name, so a failure shows which screen it came from.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QSize largest = largestClientSize(c.workArea, c.frame);
        const QSize first = firstClientSize(36, largest);
        EXPECT_EQ(first, c.first);
        // The layout that follows keeps it: the minimum grows no window past the screen.
        EXPECT_EQ(wantedClientSize(first, 36, false, largest), first);
    }
    // Where the screen allows it the minimum holds.
    EXPECT_EQ(wantedClientSize({300, 200}, 36, false, {632, 452}), QSize(480, 336));
    // The 480 x 336 minimum is capped by the largest size, so a 392 x 272 limit wins.
    EXPECT_EQ(wantedClientSize({300, 200}, 36, false, {392, 272}), QSize(392, 272));
    // An empty largest size means no limit, so the minimum applies in full.
    EXPECT_EQ(wantedClientSize({300, 200}, 36, false, {}), QSize(480, 336)) << "no limit known";
}

} // namespace

/*
 * Checks the bar's pure helpers against tables of worked cases. The helpers cover time text, where
 * the time and volume knobs sit, how a pointer or drag maps to a fraction, a time or a volume,
 * where a tip goes on the screen, how a strip is tiled, how neighbouring pieces are placed, and
 * when the bar hides itself. Each table is a parameterised suite whose instances are named through
 * caseName.
 */
#include "ui/BarGeometry.h"

#include "NamedCases.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namedcases::PrintTo;

struct TimeCase {
    const char* name;
    std::int64_t ms;
    int kind;
    const char* text;
};

class FormatTimeTest : public ::testing::TestWithParam<TimeCase> {};

TEST_P(FormatTimeTest, Formats) {
    EXPECT_EQ(bar::formatTime(GetParam().ms, GetParam().kind).toStdString(), GetParam().text);
}

// Kind 1 truncates to whole seconds as hh:mm:ss, and the hours may pass 99: 3,723,500 ms is 3,723
// s, which reads 01:02:03, and 360,000,000 ms is 100 hours. Kind 2 prints the low 32 bits as a
// signed number, so 2^32 + 7 reads 7.
INSTANTIATE_TEST_SUITE_P(
    Times, FormatTimeTest,
    ::testing::Values(TimeCase{"Zero", 0, 1, "00:00:00"},
                      TimeCase{"SecondsTruncated", 59'999, 1, "00:00:59"},
                      TimeCase{"HoursMinutesSeconds", 3'723'500, 1, "01:02:03"},
                      TimeCase{"HundredHours", 360'000'000, 1, "100:00:00"},
                      TimeCase{"NegativeReadsAsNothingYet", -5'000, 1, "00:00:00"},
                      TimeCase{"KindTwoPlainNumber", 5'000, 2, "5000"},
                      TimeCase{"KindTwoNegative", -1'200, 2, "-1200"},
                      TimeCase{"KindTwoLow32Bits", (std::int64_t(1) << 32) + 7, 2, "7"}),
    caseName);

TEST(TimeTextTest, TotalComesFirst) {
    // The second argument's time is printed before the first: 4,000 ms shows ahead of 1,000 ms.
    EXPECT_EQ(bar::timeText(1'000, 4'000, 1).toStdString(), "00:00:04 / 00:00:01");
    EXPECT_EQ(bar::timeText(1'200, 5'000, 2).toStdString(), "5000 / 1200");
}

struct FillCase {
    const char* name;
    std::int64_t elapsed, total;
    int width, knob;
    std::int64_t filled;
};

class TimeFilledTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(TimeFilledTest, KnobPosition) {
    const FillCase& c = GetParam();
    EXPECT_EQ(bar::timeFilled(c.elapsed, c.total, c.width, c.knob), c.filled);
}

// The knob runs over the width less the knob, 519 - 12 = 507 pixels. A quarter is 126.75,
// truncated to 126, and times outside the length are held to 0 or 507. With 3,000 pixels and 100
// hours, the product 360,000,000 × 2,988 passes 32 bits, and the result must still be 2,988.
INSTANTIATE_TEST_SUITE_P(Fills, TimeFilledTest,
                         ::testing::Values(FillCase{"NoLength", 500, 0, 519, 12, 0},
                                           FillCase{"NegativeLength", 500, -1, 519, 12, 0},
                                           FillCase{"Start", 0, 4'000, 519, 12, 0},
                                           FillCase{"Quarter", 1'000, 4'000, 519, 12, 126},
                                           FillCase{"End", 4'000, 4'000, 519, 12, 507},
                                           FillCase{"PastTheEndStaysInside", 9'000, 4'000, 519, 12,
                                                    507},
                                           FillCase{"NegativeElapsed", -3'000, 4'000, 519, 12, 0},
                                           FillCase{"NarrowerThanKnob", 2'000, 4'000, 5, 12, 0},
                                           FillCase{"HundredHoursNoOverflow", 360'000'000,
                                                    360'000'000, 3'000, 12, 2'988}),
                         caseName);

TEST(VolumeKnobTest, MovesAcrossTheTrackLessTheKnob) {
    // A 68-pixel track less a 16-pixel knob leaves 52 pixels, so 50 % puts the knob 26 pixels in.
    EXPECT_EQ(bar::volumeKnobOffset(0, 68, 16), 0);
    EXPECT_EQ(bar::volumeKnobOffset(50, 68, 16), 26);
    EXPECT_EQ(bar::volumeKnobOffset(100, 68, 16), 52);
}

struct DragCase {
    const char* name;
    int x;
    double fraction;
};

// A slider from 100 to 200 with a 12-pixel knob: its centre runs from 106 to 194.
class DragFractionTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragFractionTest, FollowsTheKnobCentre) {
    const auto f = bar::dragFraction(GetParam().x, 100, 200, 12);
    ASSERT_TRUE(f.has_value());
    EXPECT_DOUBLE_EQ(*f, GetParam().fraction);
}

// The centre runs 194 - 106 = 88 pixels, so x 150 is 44 / 88 = 0.5. Points inside the half knob or
// past either edge are held to 0 or 1.
INSTANTIATE_TEST_SUITE_P(Positions, DragFractionTest,
                         ::testing::Values(DragCase{"LeftEndPlusHalfKnob", 106, 0.0},
                                           DragCase{"RightEndLessHalfKnob", 194, 1.0},
                                           DragCase{"Middle", 150, 0.5},
                                           DragCase{"InsideTheLeftHalfKnob", 101, 0.0},
                                           DragCase{"PastTheLeftEdgeOfTheBar", -40, 0.0},
                                           DragCase{"PastTheRightEdge", 5'000, 1.0}),
                         caseName);

TEST(DragFractionTest, SliderNoWiderThanItsKnobHasNoPosition) {
    // A width of 12 equals the knob and gives nothing, while 13 leaves a run of one pixel and
    // gives a fraction.
    EXPECT_FALSE(bar::dragFraction(105, 100, 112, 12).has_value());
    EXPECT_FALSE(bar::dragFraction(105, 100, 100, 12).has_value());
    EXPECT_FALSE(bar::dragFraction(105, 100, 90, 0).has_value());
    EXPECT_TRUE(bar::dragFraction(105, 100, 113, 12).has_value());
}

TEST(DragValueTest, TimeTruncatesAndVolumeRounds) {
    // 0.5 of 4,001 ms is 2,000.5, cut to 2,000. A volume of 0.994 is 99.4, rounded to 99, and
    // 0.995 rounds up to 100.
    EXPECT_EQ(bar::dragTime(0.5, 4'001), 2'000);
    EXPECT_EQ(bar::dragTime(1.0, 4'000), 4'000);
    EXPECT_EQ(bar::dragVolume(0.994), 99);
    EXPECT_EQ(bar::dragVolume(0.995), 100);
    EXPECT_EQ(bar::dragVolume(0.0), 0);
}

// The tip tells where a press would seek: both go through sliderTime. A slider from 100
// to 200 with a 12-pixel knob in a file of 88 s: one pixel of the knob's run is one second.
struct SliderTimeCase {
    const char* name;
    int x;
    std::int64_t ms;
};

class SliderTimeTest : public ::testing::TestWithParam<SliderTimeCase> {};

TEST_P(SliderTimeTest, TimeUnderThePointer) {
    EXPECT_EQ(bar::sliderTime(GetParam().x, 100, 200, 12, 88'000), GetParam().ms);
}

// x 150 is 44 pixels into the run, so it gives 44,000 ms. The edges, which lie inside the half
// knob, are held to 0 and 88,000.
INSTANTIATE_TEST_SUITE_P(Positions, SliderTimeTest,
                         ::testing::Values(SliderTimeCase{"LeftEdge", 100, 0},
                                           SliderTimeCase{"KnobCentreAtTheStart", 106, 0},
                                           SliderTimeCase{"OnePixelOn", 107, 1'000},
                                           SliderTimeCase{"Middle", 150, 44'000},
                                           SliderTimeCase{"KnobCentreAtTheEnd", 194, 88'000},
                                           SliderTimeCase{"RightEdge", 199, 88'000},
                                           SliderTimeCase{"PastTheLeft", -40, 0},
                                           SliderTimeCase{"PastTheRight", 5'000, 88'000}),
                         caseName);

TEST(SliderTimeTest, NoTimeOnASliderNoWiderThanItsKnobAndNothingInAnEmptyFile) {
    EXPECT_FALSE(bar::sliderTime(105, 100, 112, 12, 88'000).has_value());
    // A file of length 0 still has a time, 0, unlike a slider with no run.
    EXPECT_EQ(bar::sliderTime(150, 100, 200, 12, 0), 0);
}

struct TipCase {
    const char* name;
    int pointerX;
    int anchorTop;
    QPoint at;
};

// A 60x20 tip 4 pixels above a bar from y 700 to 736 on a 1000x740 screen at (0, 0), or
// below a bar at the top.
class TipRectTest : public ::testing::TestWithParam<TipCase> {};

TEST_P(TipRectTest, CentredAboveAndKeptOnTheScreen) {
    const TipCase& c = GetParam();
    EXPECT_EQ(bar::tipRect(QSize(60, 20), c.pointerX, c.anchorTop, c.anchorTop + 36, 4,
                           QRect(0, 0, 1000, 740)),
              QRect(c.at, QSize(60, 20)));
}

// Centred on the pointer, x is 500 - 30 = 470, held between 0 and 1000 - 60 = 940; above the bar,
// y is 700 - 4 - 20 = 676. A bar at the top has no room above, so the tip goes 4 below its bottom,
// at 40. A bar from -100 to -64 fits neither above (-124) nor below (-60), so y is held at the
// screen's top, 0.
INSTANTIATE_TEST_SUITE_P(Places, TipRectTest,
                         ::testing::Values(TipCase{"Middle", 500, 700, {470, 676}},
                                           TipCase{"LeftEdge", 10, 700, {0, 676}},
                                           TipCase{"RightEdge", 995, 700, {940, 676}},
                                           TipCase{"OffTheScreen", -300, 700, {0, 676}},
                                           TipCase{"BarAtTheTopGoesBelow", 500, 0, {470, 40}},
                                           TipCase{"BarAboveTheScreen", 500, -100, {470, 0}}),
                         caseName);

struct TileCase {
    const char* name;
    int width, imageWidth;
    std::vector<int> tiles;
};

class TileWidthsTest : public ::testing::TestWithParam<TileCase> {};

TEST_P(TileWidthsTest, LastTileSqueezed) {
    EXPECT_EQ(bar::tileWidths(GetParam().width, GetParam().imageWidth), GetParam().tiles);
}

// 100 pixels of a 32-pixel image make three whole tiles and a last one of 4. A width of zero or
// less, or an image without width, gives no tiles.
INSTANTIATE_TEST_SUITE_P(Widths, TileWidthsTest,
                         ::testing::Values(TileCase{"WholeTilesThenRest", 100, 32, {32, 32, 32, 4}},
                                           TileCase{"ExactFit", 64, 32, {32, 32}},
                                           TileCase{"NarrowerThanImage", 10, 32, {10}},
                                           TileCase{"Nothing", 0, 32, {}},
                                           TileCase{"Negative", -5, 32, {}},
                                           TileCase{"ImageWithoutWidth", 50, 0, {}}),
                         caseName);

TEST(PlacementTest, NeighboursOnePixelApartCentredOnTheBar) {
    // A 32-pixel piece is centred on the 36-pixel bar, 2 pixels down, and the next piece starts a
    // pixel past it: 1 + 36 + 1 = 38.
    const bar::Placement right = bar::placeBeside(1, QSize(36, 32), +1, 0, 36);
    EXPECT_EQ(right.rect, QRect(1, 2, 36, 32));
    EXPECT_EQ(right.next, 38);
    // Going left, the piece ends at 799, so it starts at 771 and sits 3 + (36 - 24) / 2 = 9 down;
    // the next piece ends at 770.
    const bar::Placement left = bar::placeBeside(799, QSize(28, 24), -1, 3, 36);
    EXPECT_EQ(left.rect, QRect(771, 9, 28, 24));
    EXPECT_EQ(left.next, 770);
    // An extent of -30 gives a rect of width 0 rather than a negative one.
    EXPECT_EQ(bar::timeBarRect(149, -30, 12, 36), QRect(149, 16, 0, 12));
}

struct HideCase {
    const char* name;
    bar::AutoHideInput in;
    bar::AutoHideAction action;
    bool movement;
};

using bar::AutoHideAction;
// The cursor's resting place, used wherever the cursor has not moved.
constexpr QPoint rest(100, 100);

class AutoHideTest : public ::testing::TestWithParam<HideCase> {};

TEST_P(AutoHideTest, Decides) {
    const bar::AutoHideStep step = bar::autoHideStep(GetParam().in);
    EXPECT_EQ(step.action, GetParam().action);
    EXPECT_EQ(step.movement, GetParam().movement);
}

// Each input holds, as the case names read it, the tick the timer was armed at (0: disarmed), the
// tick now, whether the bar is shown, whether the cursor is over it, the cursor now and where it
// rested. The bar hides only once more than 5,000 ms have passed: 6,001 - 1,000 hides, 6,000 -
// 1,000 does not. A change of 4 pixels on both axes counts as rest, while 5 on one axis is
// movement. Ticks subtract in 32 bits, so 0x800 - 0xFFFFF000 wraps to 6,144.
INSTANTIATE_TEST_SUITE_P(
    Ticks, AutoHideTest,
    ::testing::Values(HideCase{"DisarmedDoesNothing",
                               {0, 90'000, true, false, rest, rest},
                               AutoHideAction::none,
                               false},
                      HideCase{"RestingFourPixelsHides",
                               {1'000, 6'001, true, false, QPoint(104, 96), rest},
                               AutoHideAction::hide,
                               false},
                      HideCase{"NotYetFiveSeconds",
                               {1'000, 6'000, true, false, rest, rest},
                               AutoHideAction::none,
                               false},
                      HideCase{"FivePixelsIsMovement",
                               {1'000, 9'000, true, false, QPoint(105, 100), rest},
                               AutoHideAction::none,
                               true},
                      HideCase{"MovementShowsHiddenBar",
                               {1'000, 9'000, false, false, QPoint(100, 95), rest},
                               AutoHideAction::show,
                               true},
                      HideCase{"RestingHiddenStaysHidden",
                               {1'000, 9'000, false, false, rest, rest},
                               AutoHideAction::none,
                               false},
                      HideCase{"CursorOverTheBarKeepsIt",
                               {1'000, 9'000, true, true, rest, rest},
                               AutoHideAction::none,
                               false},
                      HideCase{"TickWrapsAround",
                               {0xFFFF'F000u, 0x0000'0800u, true, false, rest, rest},
                               AutoHideAction::hide,
                               false}),
    caseName);

TEST(AutoHideTest, ArmingAtTickZeroStillArms) {
    // A tick of 0 reads as disarmed, so arming at 0 must give some other tick, while other ticks
    // are kept as they are.
    EXPECT_NE(bar::armedTick(0), 0u);
    EXPECT_EQ(bar::armedTick(42), 42u);
}

} // namespace

/*
 * Tests the window placement layer: the WINDOWPLACEMENT record's byte form, fitting a saved outer
 * rectangle onto screen work areas, RECT to QRect conversion, and applying and reading placements
 * on a live QWidget. The byte tests check a round trip, and check that fromBytes refuses anything
 * but exactly 44 bytes whose length field says 44. The fit tests pass fixed work areas, so their
 * results do not depend on the machine's screens. The apply tests use a real window and wait up to
 * two seconds each time for the window system to settle before comparing geometry.
 */
#include "platform/WindowPlacement.h"

#include "NamedCases.h"
#include "Waiting.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>
#include <limits>
#include <memory>

using namespace platform;
using namedcases::PrintTo;

namespace {

// Only the show command, flags and normal rectangle vary; both corner points are always -1. So a
// captured placement compared against one built here must report -1 corners too.
WINDOWPLACEMENT placementOf(std::uint32_t showCmd, const QRect& normal, std::uint32_t flags = 0) {
    WINDOWPLACEMENT p;
    // storedSize makes the record pass the length check; NoWindowOrNoPlacementFails changes it to
    // 40 to be refused.
    p.length = WINDOWPLACEMENT::storedSize;
    p.flags = flags;
    p.showCmd = showCmd;
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-1, -1};
    p.rcNormalPosition = fromQRect(normal);
    return p;
}

// Read anew at each call, so it follows the current primary screen.
QRect screenArea() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

} // namespace

// Every field gets a distinct value, including negatives and both int32 extremes, so a wrong byte
// order, field order or sign handling changes the bytes. Parsing must give back an equal record,
// and the two single-field checks guard the signed extremes.
TEST(WindowPlacementBytes, AreFortyFourLittleEndianFieldsInOrder) {
    WINDOWPLACEMENT p;
    p.length = 44;
    p.flags = 2;
    p.showCmd = 3;
    p.ptMinPosition = {-1, -2};
    p.ptMaxPosition = {0x01020304, 5};
    p.rcNormalPosition = {-100, 200, 0x7FFFFFFF, -0x7FFFFFFF - 1};
    // Eleven four-byte groups, one per field in the order they are set above, each with its least
    // significant byte first.
    const QByteArray expected = QByteArray::fromHex("2c000000"
                                                    "02000000"
                                                    "03000000"
                                                    "ffffffff"
                                                    "feffffff"
                                                    "04030201"
                                                    "05000000"
                                                    "9cffffff"
                                                    "c8000000"
                                                    "ffffff7f"
                                                    "00000080");
    EXPECT_EQ(p.toBytes(), expected);
    const auto back = WINDOWPLACEMENT::fromBytes(expected);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, p);
    EXPECT_EQ(back->rcNormalPosition.left, -100);
    EXPECT_EQ(back->rcNormalPosition.bottom, -0x7FFFFFFF - 1);
}

// Four refusals: four bytes short, four zero bytes too many, empty, and the right size with its
// length field changed to 40.
TEST(WindowPlacementBytes, AnythingButFortyFourBytesSayingFortyFourIsRefused) {
    const QByteArray good = placementOf(SW_SHOWNORMAL, QRect(0, 0, 10, 10)).toBytes();
    QByteArray wrongLength = good;
    wrongLength[0] = 40;
    for (const QByteArray& bad :
         {good.left(40), good + QByteArray(4, '\0'), QByteArray(), wrongLength})
        EXPECT_FALSE(WINDOWPLACEMENT::fromBytes(bad)) << bad.toHex().toStdString();
}

struct FitCase {
    const char* name;
    RECT outer; // left, top, right and bottom, the last two exclusive
    QRect expected;
};

class FitOnScreensTest : public testing::TestWithParam<FitCase> {};

// Two screens side by side, the primary one on the left with a panel at its top.
TEST_P(FitOnScreensTest, ShowsEveryRectangleWholeOnTheScreens) {
    // The primary area is also the fallback third argument; its top at 30 is why rectangles pulled
    // onto it land at y 30 rather than 0.
    const QRect primary(0, 30, 1920, 1050);
    const QList<QRect> areas{primary, QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(fitOnScreens(GetParam().outer, areas, primary), GetParam().expected);
}

// The ends of the int32 range, used for rectangles whose width or height would overflow if
// computed naively.
constexpr std::int32_t most = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t least = std::numeric_limits<std::int32_t>::min();

// PartlyOffTheSecond stays on the second screen, pulled back to 3200 - 700 = 2500 and 1024 - 500 =
// 524. A rectangle off every screen moves onto the primary area, each coordinate pulled in only as
// far as needed: RightOfEveryScreen keeps y 200 and gets x 1920 - 700 = 1220. One larger than its
// screen becomes that whole area, and an inverted or empty one gives a null QRect.
INSTANTIATE_TEST_SUITE_P(
    WindowPlacement, FitOnScreensTest,
    testing::Values(
        FitCase{"OnPrimary", {100, 100, 800, 600}, QRect(100, 100, 700, 500)},
        FitCase{"AcrossBothScreens", {1500, 100, 2300, 600}, QRect(1500, 100, 800, 500)},
        FitCase{"PartlyOffTheSecond", {3100, 900, 3800, 1400}, QRect(2500, 524, 700, 500)},
        FitCase{"RightOfEveryScreen", {4000, 200, 4700, 700}, QRect(1220, 200, 700, 500)},
        FitCase{"AboveEveryScreen", {-50, -900, 650, -400}, QRect(0, 30, 700, 500)},
        FitCase{"LargerThanPrimaryAndOffIt", {-5000, 0, -2500, 1500}, QRect(0, 30, 1920, 1050)},
        // A window kept from a larger monitor that has gone.
        FitCase{"LargerThanTheScreenItIsOn", {0, 0, 3800, 2100}, QRect(0, 30, 1920, 1050)},
        FitCase{"MostlyOnTheSecondButLarger", {2000, -100, 3400, 1100}, QRect(1920, 0, 1280, 1024)},
        FitCase{"WholeRangeOfTheFields", {least, least, most, most}, QRect(0, 30, 1920, 1050)},
        FitCase{"AtTheFarEnd", {most - 100, most - 100, most, most}, QRect(1820, 980, 100, 100)},
        FitCase{"AtTheNearEnd", {least, least, least + 100, least + 100}, QRect(0, 30, 100, 100)},
        FitCase{"Inverted", {most, most, least, least}, QRect()},
        FitCase{"Empty", {100, 100, 100, 300}, QRect()}),
    caseName);

// Found by fuzzing: with a primary screen that has no work area, a rectangle off every screen
// was left where nothing showed it, though another screen could.
TEST(WindowPlacementFit, APrimaryScreenWithoutAreaLeavesAnotherToShowIt) {
    // The first area is empty and is also passed as the primary, so the rectangle must land on the
    // second screen instead, at 3200 - 700 = 2500 with y 200 kept.
    const QList<QRect> areas{QRect(0, 0, 0, 0), QRect(1920, 0, 1280, 1024)};
    EXPECT_EQ(fitOnScreens({4000, 200, 4700, 700}, areas, areas.front()),
              QRect(2500, 200, 700, 500));
}

// RECT's right and bottom are exclusive, so QRect's bottom right is one less. A zero-size RECT at
// the minimum keeps its corner there rather than wrapping to the maximum, and one reaching the
// maximum ends at most - 1.
TEST(WindowPlacementRect, ExtremeFieldsAreCutNotWrapped) {
    EXPECT_EQ(toQRect({least, least, least, least}).bottomRight(), QPoint(least, least));
    EXPECT_EQ(toQRect({0, 0, most, most}).bottomRight(), QPoint(most - 1, most - 1));
    EXPECT_EQ(toQRect({10, 20, 110, 70}), QRect(10, 20, 100, 50));
}

class WindowPlacementApply : public testing::Test {
protected:
    void TearDown() override { window.reset(); }
    // A fresh top-level widget for each test, not shown until the test shows it, so placements are
    // applied both before and after the window has a frame.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
};

TEST_F(WindowPlacementApply, NormalRectangleIsTheOuterFrameAfterShowing) {
    const QRect outer(100, 80, 400, 300);
    ASSERT_TRUE(setWindowPlacement(window.get(), placementOf(SW_SHOWNORMAL, outer)));
    window->show();
    // Placed before its frame was known, the window must not end up larger by the frame.
    EXPECT_TRUE(waitFor([&] { return window->frameGeometry() == outer; }, 2000))
        << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
        << window->frameGeometry().width() << "x" << window->frameGeometry().height();

    WINDOWPLACEMENT captured;
    ASSERT_TRUE(getWindowPlacement(window.get(), &captured));
    // The read-back normal rectangle must be the same outer frame that was set, not the client
    // geometry.
    EXPECT_EQ(captured, placementOf(SW_SHOWNORMAL, outer));
}

TEST_F(WindowPlacementApply, MaximisedPlacementKeepsItsNormalRectangle) {
    window->show();
    // Waits until a frame has been added, so the maximised placement is applied to a window whose
    // frame size is already known.
    ASSERT_TRUE(waitFor([&] { return window->frameGeometry() != window->geometry(); }, 2000));
    const QRect outer(60, 50, 420, 320);
    ASSERT_TRUE(setWindowPlacement(window.get(), placementOf(SW_SHOWMAXIMIZED, outer)));
    ASSERT_TRUE(waitFor([&] { return window->isMaximized(); }, 2000));

    WINDOWPLACEMENT captured;
    ASSERT_TRUE(getWindowPlacement(window.get(), &captured));
    EXPECT_EQ(captured, placementOf(SW_SHOWMAXIMIZED, outer));

    // Restoring must return exactly to the saved outer rectangle, frame included.
    window->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(waitFor([&] { return window->frameGeometry() == outer; }, 2000));
}

TEST_F(WindowPlacementApply, MinimisedPlacementStartsRestoredButMinimisesAShownWindow) {
    const QRect outer(10, 20, 300, 200);
    const auto minimisedFromMaximised =
        placementOf(SW_SHOWMINIMIZED, outer, WPF_RESTORETOMAXIMIZED);
    // Set before showing, a minimised placement flagged to restore maximised shows the window
    // maximised, not minimised. Set again on the shown window, it minimises it, and the flag
    // survives a read-back.
    ASSERT_TRUE(setWindowPlacement(window.get(), minimisedFromMaximised));
    window->show();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isMaximized());

    ASSERT_TRUE(setWindowPlacement(window.get(), minimisedFromMaximised));
    EXPECT_TRUE(window->isMinimized());
    WINDOWPLACEMENT captured;
    ASSERT_TRUE(getWindowPlacement(window.get(), &captured));
    EXPECT_EQ(captured.showCmd, SW_SHOWMINIMIZED);
    EXPECT_EQ(captured.flags, WPF_RESTORETOMAXIMIZED);
}

TEST_F(WindowPlacementApply, PlacementLeftOffEveryScreenComesBackOnScreen) {
    // 2000 pixels beyond the right edge of the primary work area.
    const QRect gone(screenArea().right() + 2000, 100, 400, 300);
    ASSERT_TRUE(setWindowPlacement(window.get(), placementOf(SW_SHOWNORMAL, gone)));
    window->show();
    // The size must be kept, so the test waits on it, then requires the whole frame to lie inside
    // the primary area.
    ASSERT_TRUE(waitFor([&] { return window->frameGeometry().size() == gone.size(); }, 2000));
    EXPECT_TRUE(screenArea().contains(window->frameGeometry()));
}

TEST_F(WindowPlacementApply, NoWindowOrNoPlacementFails) {
    WINDOWPLACEMENT p = placementOf(SW_SHOWNORMAL, QRect(0, 0, 10, 10));
    EXPECT_FALSE(getWindowPlacement(nullptr, &p));
    EXPECT_FALSE(setWindowPlacement(nullptr, p));
    // A wrong length is refused even with a valid window.
    p.length = 40;
    EXPECT_FALSE(setWindowPlacement(window.get(), p));
}

// Unlike the test above, the placement is applied before showing, so before the frame is known.
// Restoring must still give the outer rectangle, not one grown by the frame.
TEST_F(WindowPlacementApply, StartedMaximisedRestoresToTheOuterFrame) {
    const QRect outer(70, 60, 430, 330);
    ASSERT_TRUE(setWindowPlacement(window.get(), placementOf(SW_SHOWMAXIMIZED, outer)));
    window->show();
    ASSERT_TRUE(waitFor([&] { return window->isMaximized(); }, 2000));
    window->setWindowState(Qt::WindowNoState);
    EXPECT_TRUE(waitFor([&] { return window->frameGeometry() == outer; }, 2000));
}

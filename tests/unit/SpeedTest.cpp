/*
 * Checks PlaybackSpeed on its own, then through PlayLogic with a fake engine, then through the
 * whole player's keys and Speed popup. The pure tests pin the step table, the accepted range and
 * the note text. The controller test checks that the rate is set again on each file opened and
 * that each change yields exactly one note. The same note goes to the picture and to readers.
 */
#include "MenuPlayerFixture.h"

#include "platform/AppGlobals.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "playback/PlaybackSpeed.h"
#include "res/resource.h"
#include "ui/PlayWnd.h"

#include <algorithm>
#include <limits>

namespace {

// Each row gives a start rate, the rate after faster(), and the rate after slower(). A rate
// between steps moves to the nearest step on that side: 1.1 goes up to 1.25 and down to 1.0. The
// ends hold: 4.0 stays 4.0 and 0.25 stays 0.25.
TEST(PlaybackSpeedTest, StepsUpAndDownStopAtTheEndsAndLeaveABetweenRateForTheNextStep) {
    const struct {
        double from, up, down;
    } rows[] = {
        {0.25, 0.5, 0.25},
        {0.5, 0.75, 0.25},
        {1.0, 1.25, 0.75},
        {2.0, 3.0, 1.75},
        {3.0, 4.0, 2.0},
        {4.0, 4.0, 3.0},
        {1.1, 1.25, 1.0},
        {2.5, 3.0, 2.0},
        {0.3, 0.5, 0.25},
        {3.9, 4.0, 3.0},
        // A float's worth off a step, as a rate read back: still that step.
        {1.5000001, 1.75, 1.25},
    };
    for (const auto& row : rows) {
        PlaybackSpeed up;
        ASSERT_TRUE(up.set(row.from)) << row.from;
        up.faster();
        EXPECT_DOUBLE_EQ(up.value(), row.up) << row.from;
        PlaybackSpeed down;
        ASSERT_TRUE(down.set(row.from));
        down.slower();
        EXPECT_DOUBLE_EQ(down.value(), row.down) << row.from;
        // reset() must give exactly 1.0, hence EXPECT_EQ rather than a near-equality.
        down.reset();
        EXPECT_EQ(down.value(), 1.0);
    }
}

// The accepted range is 0.25 to 4.0 inclusive. NaN, infinity, zero and negatives are refused, and
// a refused set() leaves the previous rate untouched.
TEST(PlaybackSpeedTest, RatesOutsideTheRangeAreRefusedAndTheSpeedStays) {
    PlaybackSpeed speed;
    ASSERT_TRUE(speed.set(1.5));
    for (double refused : {0.0, 0.2, -1.0, 4.01, 100.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        EXPECT_FALSE(speed.set(refused)) << refused;
        EXPECT_EQ(speed.value(), 1.5) << refused;
    }
    EXPECT_TRUE(speed.set(0.25));
    EXPECT_TRUE(speed.set(4.0));
    // An in-range rate between steps is kept as given, not snapped to a step.
    EXPECT_TRUE(speed.set(1.1));
    EXPECT_DOUBLE_EQ(speed.value(), 1.1);
}

// 1.0 reads as "normal"; any other rate reads as its shortest decimal plus "×". Float noise such
// as 1.1000001 rounds away.
TEST(PlaybackSpeedTest, NotesReadTheRate) {
    EXPECT_EQ(PlaybackSpeed::feedback(1.0), QStringLiteral("Speed: normal"));
    EXPECT_EQ(PlaybackSpeed::feedback(1.5), QStringLiteral("Speed: 1.5×"));
    EXPECT_EQ(PlaybackSpeed::feedback(0.25), QStringLiteral("Speed: 0.25×"));
    EXPECT_EQ(PlaybackSpeed::feedback(3.0), QStringLiteral("Speed: 3×"));
    EXPECT_EQ(PlaybackSpeed::feedback(1.1000001), QStringLiteral("Speed: 1.1×"));
}

using SpeedControllerTest = ControllerFixture;

TEST_F(SpeedControllerTest, TheSpeedHoldsForTheNextFilesAndEachChangeIsToldOnce) {
    makeFiles({"a.mp4", "b.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    EXPECT_EQ(engine()->playRate, 1.0);
    // Two steps from 1.0 go through 1.25 to 1.5, and each step gives its own note.
    playLogic->stepSpeed(+1);
    playLogic->stepSpeed(+1);
    EXPECT_EQ(engine()->playRate, 1.5);
    EXPECT_FALSE(playLogic->setSpeed(0.0)) << "0 is no pause here";
    EXPECT_EQ(engine()->playRate, 1.5);

    // Underway, so that Next moves on.
    engine()->length = 20000;
    // A length, a position and a time event make the file count as underway. The log is cleared so
    // that only the skip's engine calls are searched below.
    engine()->time = 500;
    playLogic->onEngineEvent(eventTimeChanged);
    log->clear();
    playLogic->skip(+1);
    ASSERT_EQ(playLogic->fileName, "b.mp4");
    EXPECT_EQ(engine()->playRate, 1.5) << "the walk keeps the speed";
    const auto opened =
        std::find(log->begin(), log->end(), "openMedia " + pathOf("b.mp4").toStdString());
    ASSERT_NE(opened, log->end());
    // The search starts at the openMedia entry, so setRate must come after the new file is opened,
    // not before.
    EXPECT_NE(std::find(opened, log->end(), "setRate 1.5"), log->end());

    playLogic->resetSpeed();
    EXPECT_EQ(engine()->playRate, 1.0);
    EXPECT_TRUE(playLogic->setSpeed(1.5)); // a rate from the bus
    // setSpeed still returns true for an unchanged rate, but it adds no note. That is why the list
    // below has four entries: two steps, the reset and one setSpeed.
    EXPECT_TRUE(playLogic->setSpeed(1.5)); // the same again: nothing to tell
    const QStringList expected = {"Speed: 1.25×", "Speed: 1.5×", "Speed: normal", "Speed: 1.5×"};
    EXPECT_EQ(engine()->shownTexts, expected);
    EXPECT_EQ(video.announced, expected);
}

// The whole player: the keys' commands and the context menu's Speed popup.
class SpeedMenuPlayerTest : public MenuPlayerFixture {
protected:
    SpeedMenuPlayerTest() : MenuPlayerFixture(QStringLiteral("Speed")) {}
};

TEST_F(SpeedMenuPlayerTest, KeysAndTheSpeedMenuSetTheSpeedAndTheMenuChecksIt) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    openMenu();
    EXPECT_EQ(popupTitle, "Speed");
    EXPECT_EQ(items, QStringList({"0.25×", "0.5×", "0.75×", "Normal", "1.25×", "1.5×", "1.75×",
                                  "2×", "3×", "4×"}));
    EXPECT_EQ(checked, QStringList({"Normal"}));

    // Eight steps from 1.0 pass 1.25, 1.5, 1.75, 2, 3 and 4; the last two steps change nothing.
    for (int i = 0; i < 8; ++i)
        command(ID_SPEED_UP);
    EXPECT_EQ(engine()->playRate, 4.0) << "held at the fastest";
    command(ID_SPEED_DOWN);
    EXPECT_EQ(engine()->playRate, 3.0);
    openMenu();
    EXPECT_EQ(checked, QStringList({"3×"}));
    command(ID_SPEED_NORMAL);
    EXPECT_EQ(engine()->playRate, 1.0);

    // Set before openMenu, so the popup returns this command. The offset 1 is the second step
    // item.
    choice = ID_SPEED_STEP_FIRST + 1; // 0.5×
    openMenu();
    EXPECT_EQ(engine()->playRate, 0.5);
    EXPECT_EQ(engine()->shownTexts.back(), "Speed: 0.5×");

    // A rate between the steps checks none of them.
    choice = 0;
    ASSERT_TRUE(playLogic->setSpeed(1.1));
    openMenu();
    EXPECT_TRUE(checked.isEmpty());
}

} // namespace

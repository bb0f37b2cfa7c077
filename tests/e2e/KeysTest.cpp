/*
 * End-to-end tests of the player's keys: pause, seek, mute, volume, the About box and full screen.
 * Each test starts the player on a clip or on nothing and sends keys. It judges the result by the
 * engine's log lines, grabbed pictures, the named colour, the recorded sound or the window
 * geometry. Then it expects a clean exit with code 0.
 */
#include "Desktop.h"
#include "NamedCases.h"
#include "RecordedSound.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace e2e {
namespace {

using namedcases::PrintTo;

using KeysTest = DesktopTest;

// Counting this line tells how many times playback has started.
const QString playing = QStringLiteral("handleProc: libvlc_MediaPlayerPlaying");
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// True when the picture changes within timeoutMs.
bool pictureMoves(Player& player, int timeoutMs) {
    const QImage first = player.grab();
    // A null first grab counts as not moving; otherwise any later grab that differs within the
    // time is enough.
    return !first.isNull() && waitFor([&] { return player.grab() != first; }, timeoutMs, 100);
}

TEST_F(KeysTest, SpacePausesAndResumes) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(pictureMoves(*player, 2000)) << "the test pattern should be moving";

    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 2000)) << player->errorOutput().toStdString();
    // The last frame may still be on its way when the engine reports the pause.
    QImage still;
    // Two grabs in a row must agree; the first comparison is against a null image and never does.
    ASSERT_TRUE(waitFor(
        [&] {
            const QImage next = player->grab();
            const bool same = next == still;
            still = next;
            return same;
        },
        1500, 150));
    // Once settled, the picture must then stay unchanged for a full second.
    EXPECT_TRUE(holdsFor([&] { return player->grab() == still; }, 1000))
        << "the picture changed while paused";
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo - long.mp4"));

    // Counted before resuming, so only a fresh report satisfies the wait.
    const int starts = player->countInErrorOutput(playing);
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    EXPECT_TRUE(player->waitForErrorOutput(playing, starts + 1, 2000));
    EXPECT_TRUE(pictureMoves(*player, 2000)) << "the picture stayed still after resuming";
    EXPECT_EQ(player->closeAndWait(), 0);
}

// steps.mp4 is red, green, blue and white for 5 s each.
TEST_F(KeysTest, RightAndLeftSeekFiveSeconds) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("steps/steps.mp4"))}}));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 3000));
    QElapsedTimer clock;
    // Timed from the first red, so the elapsed time covers the second of play plus the seek.
    clock.start();
    QThread::msleep(1000);

    ASSERT_TRUE(player->keys(QStringLiteral("Right")));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("green"), 1500));
    // Played on its own the clip would turn green only after five seconds.
    EXPECT_LT(clock.elapsed(), 3500);

    ASSERT_TRUE(player->keys(QStringLiteral("Left")));
    // Left from early in the green part goes back into the red part.
    EXPECT_TRUE(player->waitForColour(QStringLiteral("red"), 1500));
    EXPECT_EQ(player->closeAndWait(), 0);
}

using MuteTest = RecordedSoundTest;

TEST_F(MuteTest, MSilencesTheSoundAndBringsItBack) {
    ASSERT_TRUE(startHearing(QStringLiteral("long.mp4")));
    EXPECT_EQ(soundDuring(500), true);

    ASSERT_TRUE(player->keys(QStringLiteral("m")));
    // The 300 ms gives the change time to reach the recorded sound before listening again.
    QThread::msleep(300);
    EXPECT_EQ(soundDuring(500), false);

    ASSERT_TRUE(player->keys(QStringLiteral("m")));
    QThread::msleep(300);
    EXPECT_EQ(soundDuring(500), true);
    EXPECT_EQ(player->closeAndWait(), 0);
}

// One case: name gives the test its name, key is the key sent and presses is how many times it is
// sent.
struct StoppedChange {
    const char* name;
    const char* key;
    int presses;
};

using StoppedChangeTest = CaseTest<MuteTest, StoppedChange>;

// A change made while stopped holds from the first sample of the next play: muting, or
// turning the volume down to nothing. folder/c.mp4 is the folder's last file, so its end
// leaves the player stopped.
TEST_P(StoppedChangeTest, HoldsFromTheFirstSampleOfTheNextPlay) {
    const StoppedChange& c = GetParam();
    ASSERT_TRUE(startHearing(QStringLiteral("folder/c.mp4")));
    // Waits for the report that the last file ended, then for the title without a file name.
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("Playlogic: timerProc: Ended"), 1, 4000));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 1000));

    // Stopped: the sound device is closed, so a new file holds only the next play's sound.
    ASSERT_TRUE(QFile::remove(soundPath()));
    // The first press goes through keys and is checked; the remaining presses go through
    // pressKeys.
    ASSERT_TRUE(player->keys(QString::fromUtf8(c.key)));
    for (int i = 1; i < c.presses; ++i)
        pressKeys(QString::fromUtf8(c.key));
    QThread::msleep(300);
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - c.mp4"), 3000));
    // Waits for at least 64 KiB of the new play's sound, and then a little more, before checking
    // it from its first sample.
    ASSERT_TRUE(waitFor([&] { return soundSize() >= 64 * 1024; }, 3000)) << "no sound written";
    QThread::msleep(500);
    EXPECT_EQ(silentFrom(0), true) << "sound at the old level got out";
    EXPECT_EQ(player->closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, StoppedChangeTest,
                         ::testing::Values(StoppedChange{"M", "m", 1},
                                           StoppedChange{"DownToNothing", "Down", 10}),
                         caseName);

// The parameter is the key chord sent to the player.
class AboutKeyTest : public DesktopTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(AboutKeyTest, OpensTheAboutBox) {
    ASSERT_TRUE(start({}));
    ASSERT_TRUE(player->keys(QString::fromUtf8(GetParam())));
    ASSERT_TRUE(player->waitForDialog(QStringLiteral("About"), 2000));
    const auto boxes = player->dialogs();
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(player->keysTo(boxes.front().id, QStringLiteral("Escape")));
    // The box must close on Escape.
    EXPECT_TRUE(waitFor([&] { return player->dialogs().empty(); }, 2000));
    EXPECT_EQ(player->closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Keys, AboutKeyTest, ::testing::Values("alt+slash", "alt+question"),
                         [](const auto& info) {
                             // Names the cases from their index: AltSlash for the first value,
                             // AltQuestion for the second.
                             return std::string(info.index == 0 ? "AltSlash" : "AltQuestion");
                         });

TEST_F(KeysTest, FEntersFullScreenAndEscapeLeavesIt) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    const QString id = player->mainWindow()->id;
    const QRect windowed = windowGeometry(id);
    const QRect screen(QPoint(0, 0), screenSize());
    ASSERT_FALSE(windowed.isEmpty());
    // A window already the size of the screen would let the full-screen check pass without any
    // change.
    ASSERT_NE(windowed, screen);

    ASSERT_TRUE(player->keys(QStringLiteral("f")));
    EXPECT_TRUE(waitFor([&] { return windowGeometry(id) == screen; }, 2000));
    ASSERT_TRUE(player->keys(QStringLiteral("Escape")));
    // Must come back to exactly the geometry it had before full screen.
    EXPECT_TRUE(waitFor([&] { return windowGeometry(id) == windowed; }, 2000))
        << "back at " << windowGeometry(id).width() << "x" << windowGeometry(id).height();
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

/*
 * End-to-end tests of frame stepping and of the S snapshot key. Each test drives a started player
 * through keys or xdotool. It judges the result by the player's error-output lines, grabbed
 * pictures and the files written under a temporary HOME. Frame numbers are read back from the grey
 * that the numbered clip draws, and a picture counts only once two grabs in a row agree.
 */
#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace e2e {
namespace {

using FrameSnapshotTest = DesktopTest;

// The engine's pause report; counting it tells how many times the player has paused so far.
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// The picture once it has stayed the same for a moment.
QImage settledPicture(Player& player) {
    // Starts null, so the first grab can never count as settled and one more equal grab is always
    // needed.
    QImage last;
    EXPECT_TRUE(waitFor(
        [&] {
            const QImage next = player.grabVideo();
            const bool same = !next.isNull() && next == last;
            last = next;
            return same;
        },
        3000, 150))
        << "the picture never settled";
    // If the picture never settled, the failure is recorded but the last grab is still returned.
    return last;
}

// frames/numbered.mp4 shows frame N in the grey Y = 16 + 2N, drawn at full range; -1 for a
// picture that is no such grey.
int frameNumberOf(const QImage& picture) {
    if (picture.isNull())
        return -1;
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    // Red, green and blue more than 4 apart mean a coloured picture, not one of the clip's greys.
    if (std::abs(qRed(middle) - qGreen(middle)) > 4 || std::abs(qRed(middle) - qBlue(middle)) > 4)
        return -1;
    // Full range turns Y into (Y − 16)·255/219 = 2N·255/219, so dividing by 2·255/219 gives N
    // back: frame 10 shows about 23, 23 / 2.33 ≈ 9.9, rounded to 10.
    return int(std::lround(qRed(middle) / (2 * 255.0 / 219)));
}

TEST_F(FrameSnapshotTest, StepsAfterAPauseGoOneFrameFromThePausedPicture) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("frames/numbered.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - numbered.mp4"), 3000));
    // Paused as a person pauses, while it plays: the engine's own time then lags the picture.
    for (const auto& [key, from, steps] :
         {std::tuple{"period", 10, +1}, std::tuple{"comma", 40, -1}}) {
        SCOPED_TRACE(key);
        // In the second round the count is already above zero from the first round's pause, so
        // playback is resumed before it can pause again.
        const int pausedBefore = player->countInErrorOutput(paused);
        if (pausedBefore > 0) { // plays on from the last steps
            ASSERT_TRUE(player->keys(QStringLiteral("space")));
        }
        // Pausing only once the clip has played to frame from or later means it is paused while
        // playing; the first round waits for 10, the second for 40.
        ASSERT_TRUE(waitFor([&] { return frameNumberOf(player->grabVideo()) >= from; }, 5000, 20));
        ASSERT_TRUE(player->keys(QStringLiteral("space")));
        // Waits for this pause's own report, one more than before, not for an older one.
        ASSERT_TRUE(player->waitForErrorOutput(paused, pausedBefore + 1, 3000));
        QThread::msleep(1000); // as a person looks before stepping
        const int shown = frameNumberOf(settledPicture(*player));
        // shown may be later than from, since the clip plays on between the check and the pause.
        ASSERT_GE(shown, from);
        for (int step = 1; step <= 2; ++step) {
            ASSERT_TRUE(player->keys(QString::fromLatin1(key)));
            // With shown 12, period wants 13 and then 14; with shown 42, comma wants 41 and then
            // 40.
            const int want = shown + step * steps;
            EXPECT_TRUE(
                waitFor([&] { return frameNumberOf(player->grabVideo()) == want; }, 3000, 20))
                << "step " << step << " from frame " << shown << " shows "
                << frameNumberOf(player->grabVideo());
            // The picture must also stay at want once it settles, not just pass through it.
            EXPECT_EQ(frameNumberOf(settledPicture(*player)), want);
        }
    }
    // Playing is reported once at the start and once at the second round's resume; a step that
    // started playback would add more.
    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("handleProc: libvlc_MediaPlayerPlaying")),
              2)
        << "steps keep the file paused";
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(FrameSnapshotTest, SSavesThePictureAndTheNoteSaysItsName) {
    QTemporaryDir home;
    // The seventh field carries the environment; pointing HOME at the temporary folder keeps the
    // snapshot out of the real home and lets the test find it under Pictures/Corvilo.
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))},
                       {},
                       {},
                       {},
                       {},
                       {},
                       {QStringLiteral("HOME=") + home.path()}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(waitFor([&] { return !player->grabVideo().isNull(); }, 3000));
    QThread::msleep(500);
    ASSERT_TRUE(player->keys(QStringLiteral("s")));
    const QString said = QStringLiteral("PlayLogic: Snapshot saved: long ");
    // The expected line stops after the clip's name, so it matches whatever the rest of the file
    // name holds.
    ASSERT_TRUE(player->waitForErrorOutput(said, 1, 5000)) << player->errorOutput().toStdString();
    // The note is on the picture for two seconds.
    QThread::msleep(300);
    const QImage window = player->grab();
    // Kept in the temporary folder for a person to look at; the test reads it no further.
    window.save(QDir::tempPath() + QStringLiteral("/corvilo-snapshot-note.png"));

    const QDir folder(home.path() + QStringLiteral("/Pictures/Corvilo"));
    const QStringList saved = folder.entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
    EXPECT_TRUE(saved[0].startsWith(QStringLiteral("long 00-00-0")) &&
                saved[0].endsWith(QStringLiteral(".png")))
        << saved[0].toStdString();
    // mid(5) drops the leading "long " that said already holds, so this asks for the whole file
    // name on the log line.
    EXPECT_TRUE(player->errorOutput().contains(said + saved[0].mid(5)));
    // The saved file must open as a 160 by 120 picture.
    EXPECT_EQ(QImage(folder.filePath(saved[0])).size(), QSize(160, 120));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(FrameSnapshotTest, AFolderThatCannotBeMadeIsSaidOnceAndOnThePicture) {
    QTemporaryDir home;
    // A file where the pictures folder would be.
    QFile blocker(home.path() + QStringLiteral("/Pictures"));
    // A plain file named Pictures makes creating Pictures/Corvilo fail, and the system's error
    // text for that is "Not a directory".
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))},
                       {},
                       {},
                       {},
                       {},
                       {},
                       {QStringLiteral("HOME=") + home.path()}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(waitFor([&] { return !player->grabVideo().isNull(); }, 3000));
    ASSERT_TRUE(player->keys(QStringLiteral("s")));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Could not save the snapshot"),
                                           1, 5000))
        << player->errorOutput().toStdString();
    QThread::msleep(300);
    player->grab().save(QDir::tempPath() + QStringLiteral("/corvilo-snapshot-failed.png"));
    // The failure must reach the error output exactly once, besides the PlayLogic line.
    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("corvilo: could not save the snapshot: ")),
              1);
    EXPECT_TRUE(player->errorOutput().contains(QStringLiteral("Not a directory")))
        << player->errorOutput().toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

// Under Xvfb a key held through XTEST repeats as a release and a press of the same moment,
// which Qt takes for a new press: the player tells them apart itself.
TEST_F(FrameSnapshotTest, AHeldSMakesOnePicture) {
    QTemporaryDir home;
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))},
                       {},
                       {},
                       {},
                       {},
                       {},
                       {QStringLiteral("HOME=") + home.path()}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(waitFor([&] { return !player->grabVideo().isNull(); }, 3000));
    const auto w = player->mainWindow();
    // The xdotool key commands below carry no window, so the main window is made active first.
    ASSERT_TRUE(w && activate(w->id));
    // Two seconds down: the key repeats some 30 times.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("keydown"), QStringLiteral("s"), QStringLiteral("sleep"),
             QStringLiteral("2"), QStringLiteral("keyup"), QStringLiteral("s")});
    const QString said = QStringLiteral("PlayLogic: Snapshot saved: ");
    ASSERT_TRUE(player->waitForErrorOutput(said, 1, 5000)) << player->errorOutput().toStdString();
    // The count must stay at one for a whole second after the first save, so any late repeat would
    // show.
    EXPECT_TRUE(holdsFor([&] { return player->countInErrorOutput(said) == 1; }, 1000, 100));
    const QStringList saved =
        QDir(home.path() + QStringLiteral("/Pictures/Corvilo")).entryList(QDir::Files);
    EXPECT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(FrameSnapshotTest, SThenNextSaysNothingOverTheNextFile) {
    QTemporaryDir home;
    ASSERT_TRUE(start({{clipPath(QStringLiteral("walk/a.mp4"))},
                       {},
                       {},
                       {},
                       {},
                       {},
                       {QStringLiteral("HOME=") + home.path()}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - a.mp4"), 3000));
    ASSERT_TRUE(waitFor([&] { return !player->grabVideo().isNull(); }, 3000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));
    // A file that has just started playing, with no position yet, is not skipped; a paused
    // one is.
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 3000));
    // s and Page_Down go in one xdotool call, back to back, so the snapshot's work overlaps the
    // change of file.
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("key"), QStringLiteral("s"), QStringLiteral("Page_Down")});
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - b.mp4"), 3000))
        << player->errorOutput().toStdString();
    // For three seconds after b.mp4 shows, no save failure may be reported.
    EXPECT_TRUE(holdsFor(
        [&] {
            return player->countInErrorOutput(QStringLiteral("PlayLogic: Could not save")) == 0;
        },
        3000, 100))
        << player->errorOutput().toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

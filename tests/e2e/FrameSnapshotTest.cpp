#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

namespace e2e {
namespace {

using FrameSnapshotTest = DesktopTest;

const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// The picture once it has stayed the same for a moment.
QImage settledPicture(Player& player) {
    QImage last;
    waitFor(
        [&] {
            const QImage next = player.grabVideo();
            const bool same = !next.isNull() && next == last;
            last = next;
            return same;
        },
        3000, 150);
    return last;
}

TEST_F(FrameSnapshotTest, PeriodAndCommaStepThePausedPictureEitherWay) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(waitFor([&] { return !player->grabVideo().isNull(); }, 3000));
    QThread::msleep(700);

    ASSERT_TRUE(player->keys(QStringLiteral("period")));
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 3000)) << "the step pauses first";
    const QImage first = settledPicture(*player);
    ASSERT_TRUE(player->keys(QStringLiteral("period")));
    ASSERT_TRUE(waitFor([&] { return player->grabVideo() != first; }, 3000, 50))
        << "the next frame never showed";
    const QImage second = settledPicture(*player);
    ASSERT_TRUE(player->keys(QStringLiteral("comma")));
    EXPECT_TRUE(waitFor([&] { return player->grabVideo() == first; }, 3000, 50))
        << "the frame before did not come back";
    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("handleProc: libvlc_MediaPlayerPlaying")),
              1)
        << "steps keep the file paused";
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(FrameSnapshotTest, SSavesThePictureAndTheNoteSaysItsName) {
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
    QThread::msleep(500);
    ASSERT_TRUE(player->keys(QStringLiteral("s")));
    const QString said = QStringLiteral("PlayLogic: Snapshot saved: long ");
    ASSERT_TRUE(player->waitForErrorOutput(said, 1, 5000)) << player->errorOutput().toStdString();
    // The note is on the picture for two seconds.
    QThread::msleep(300);
    const QImage window = player->grab();
    window.save(QDir::tempPath() + QStringLiteral("/corvilo-snapshot-note.png"));

    const QDir folder(home.path() + QStringLiteral("/Pictures/Corvilo"));
    const QStringList saved = folder.entryList(QDir::Files);
    ASSERT_EQ(saved.size(), 1) << saved.join(' ').toStdString();
    EXPECT_TRUE(saved[0].startsWith(QStringLiteral("long 00-00-0")) &&
                saved[0].endsWith(QStringLiteral(".png")))
        << saved[0].toStdString();
    EXPECT_TRUE(player->errorOutput().contains(said + saved[0].mid(5)));
    EXPECT_EQ(QImage(folder.filePath(saved[0])).size(), QSize(160, 120));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(FrameSnapshotTest, AFolderThatCannotBeMadeIsSaidOnceAndOnThePicture) {
    QTemporaryDir home;
    // A file where the pictures folder would be.
    QFile blocker(home.path() + QStringLiteral("/Pictures"));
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
    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("corvilo: could not save the snapshot: ")),
              1);
    EXPECT_TRUE(player->errorOutput().contains(QStringLiteral("Not a directory")))
        << player->errorOutput().toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

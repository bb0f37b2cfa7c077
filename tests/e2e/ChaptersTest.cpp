#include "Desktop.h"

namespace e2e {
namespace {

using ChaptersTest = DesktopTest;

const QString middle = QStringLiteral("PlayLogic: Chapter 2 of 3: Middle part");
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// chapters/chapters.mp4: "Opening" red from 0 s, "Middle part" green from 6 s, "End" blue
// from 12 s to 20 s. Paused, the file stays at the start of each chapter it moves to, so
// Shift+P always finds the chapter just begun, however slowly the machine goes; when it is 3 s
// into one is the controller's to tell, with its own clock (the unit tests drive that).
TEST_F(ChaptersTest, ShiftNAndShiftPMoveAlongTheChaptersWithANoteOnThePicture) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("chapters/chapters.mp4"))}}));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 5000));
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 3000)) << player->errorOutput().toStdString();

    ASSERT_TRUE(player->keys(QStringLiteral("shift+n")));
    EXPECT_TRUE(player->waitForErrorOutput(middle, 1, 2000)) << player->errorOutput().toStdString();
    EXPECT_TRUE(player->waitForColour(QStringLiteral("green"), 3000));
    EXPECT_TRUE(waitFor([&] { return whiteAtTheTop(player->grab()) > 30; }, 1500, 100))
        << "the note shows on the picture";
    ASSERT_TRUE(player->keys(QStringLiteral("shift+n")));
    EXPECT_TRUE(
        player->waitForErrorOutput(QStringLiteral("PlayLogic: Chapter 3 of 3: End"), 1, 2000));
    EXPECT_TRUE(player->waitForColour(QStringLiteral("blue"), 3000));
    ASSERT_TRUE(player->keys(QStringLiteral("shift+n")));

    // Just begun: previous is the chapter before, and again.
    ASSERT_TRUE(player->keys(QStringLiteral("shift+p")));
    EXPECT_TRUE(player->waitForErrorOutput(middle, 2, 2000));
    EXPECT_TRUE(player->waitForColour(QStringLiteral("green"), 3000));
    ASSERT_TRUE(player->keys(QStringLiteral("shift+p")));
    EXPECT_TRUE(
        player->waitForErrorOutput(QStringLiteral("PlayLogic: Chapter 1 of 3: Opening"), 1, 2000));
    EXPECT_TRUE(player->waitForColour(QStringLiteral("red"), 3000));

    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("PlayLogic: Chapter")), 4)
        << "nothing after the last chapter; " << player->errorOutput().toStdString();
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo - chapters.mp4"));
    EXPECT_EQ(player->closeAndWait(), 0);
}

// A file without chapters: the keys do nothing and say nothing.
TEST_F(ChaptersTest, AFileWithoutChaptersTakesNoMove) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: tracks at start"), 1, 5000));
    ASSERT_TRUE(player->keys(QStringLiteral("shift+n")));
    ASSERT_TRUE(player->keys(QStringLiteral("shift+p")));
    // The keys are taken in order: the subtitles' answer comes after theirs would have.
    ASSERT_TRUE(player->keys(QStringLiteral("v")));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Subtitles"), 1, 2000));
    EXPECT_EQ(player->countInErrorOutput(QStringLiteral("PlayLogic: Chapter")), 0);
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

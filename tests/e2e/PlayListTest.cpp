#include "Desktop.h"
#include "Files.h"
#include "NamedCases.h"

#include <utility>

namespace e2e {
namespace {

using namedcases::PrintTo;

// folder/ holds a.mp4 (red), b.mp4 (green) and c.mp4 (blue), 2 s each; walk/ the same
// colours for 20 s each, for steps that no end may overtake.
const QString ended = QStringLiteral("Playlogic: timerProc: Ended");
const QString playing = QStringLiteral("handleProc: libvlc_MediaPlayerPlaying");
const QString stopped = QStringLiteral("handleProc: libvlc_MediaPlayerStopped");

QString folderClip(const char* name) {
    return clipPath(QStringLiteral("folder/") + QString::fromUtf8(name));
}

QString walkClip(const char* name) {
    return clipPath(QStringLiteral("walk/") + QString::fromUtf8(name));
}

struct Skip {
    const char* name;
    const char* from;
    const char* fromColour;
    const char* key;
    const char* to;
    const char* toColour;
};

using SkipTest = CaseTest<DesktopTest, Skip>;

TEST_P(SkipTest, PageKeysMoveThroughTheFolder) {
    const Skip& s = GetParam();
    ASSERT_TRUE(start({{walkClip(s.from)}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - ") + s.from, 3000));
    ASSERT_TRUE(player->waitForColour(QString::fromUtf8(s.fromColour), 2000));

    // A file that reports no position yet is not skipped, and the position lags behind the
    // picture: press until the player stops the file to move on.
    const int stops = player->countInErrorOutput(stopped);
    ASSERT_TRUE(waitFor(
        [&] {
            return player->keys(QString::fromUtf8(s.key)) &&
                   player->waitForErrorOutput(stopped, stops + 1, 300);
        },
        1500, 0))
        << player->errorOutput().toStdString();
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - ") + s.to, 2000))
        << "title: " << player->title().toStdString();
    // Reached by the key, not by the first file running out.
    EXPECT_EQ(player->countInErrorOutput(ended), 0);
    EXPECT_TRUE(player->waitForColour(QString::fromUtf8(s.toColour), 2000));
    EXPECT_EQ(player->closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Folder, SkipTest,
    ::testing::Values(Skip{"NextFile", "a.mp4", "red", "Page_Down", "b.mp4", "green"},
                      Skip{"NextWrapsToFirst", "c.mp4", "blue", "Page_Down", "a.mp4", "red"},
                      Skip{"PreviousWrapsToLast", "a.mp4", "red", "Page_Up", "c.mp4", "blue"}),
    caseName);

class FolderEndTest : public DesktopTest {
protected:
    QTemporaryDir dir;
};

// A short red a.mp4 followed by a long green b.mp4, so b still plays while it is looked at.
TEST_F(FolderEndTest, TheEndOfAFilePlaysTheNextOneWithinASecond) {
    ASSERT_TRUE(dir.isValid());
    ASSERT_FALSE(copyInto(dir.path(), folderClip("a.mp4"), QStringLiteral("a.mp4")).isEmpty());
    ASSERT_FALSE(copyInto(dir.path(), walkClip("b.mp4"), QStringLiteral("b.mp4")).isEmpty());
    ASSERT_TRUE(start({{dir.filePath(QStringLiteral("a.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - a.mp4"), 3000));
    ASSERT_TRUE(player->waitForErrorOutput(ended, 1, 4000));
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - b.mp4"), 1000))
        << "title: " << player->title().toStdString();
    EXPECT_TRUE(player->waitForColour(QStringLiteral("green"), 1500));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(FolderEndTest, TheEndOfTheLastFileStopsWithoutWrapping) {
    ASSERT_TRUE(start({{folderClip("c.mp4")}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - c.mp4"), 3000));
    ASSERT_TRUE(player->waitForErrorOutput(ended, 1, 4000));
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 1000))
        << "title: " << player->title().toStdString();
    EXPECT_TRUE(holdsFor([&] { return player->title() == QStringLiteral("Corvilo"); }, 1500))
        << "title: " << player->title().toStdString();
    EXPECT_EQ(player->countInErrorOutput(playing), 1) << "something else started playing";
    EXPECT_EQ(player->closeAndWait(), 0);
}

// a-good.mp4 (red), b-broken.mp4 (noise), c-good.mp4 (blue, 20 s): reached by the walk,
// the broken file is dropped without a word and the next good one plays.
struct BrokenBetween {
    const char* name;
    const char* first; // the clip copied to a-good.mp4
    const char* key;   // empty: the first file plays to its end
};

class BrokenBetweenTest : public CaseTest<DesktopTest, BrokenBetween> {
protected:
    QTemporaryDir dir;
};

TEST_P(BrokenBetweenTest, TheWalkPassesOverIt) {
    const BrokenBetween& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    for (const auto& [clip, name] :
         {std::pair{c.first, "a-good.mp4"}, std::pair{"random.mp4", "b-broken.mp4"},
          std::pair{"walk/c.mp4", "c-good.mp4"}})
        ASSERT_FALSE(
            copyInto(dir.path(), clipPath(QString::fromUtf8(clip)), QString::fromUtf8(name))
                .isEmpty());
    ASSERT_TRUE(start({{dir.filePath(QStringLiteral("a-good.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - a-good.mp4"), 3000));
    if (*c.key != 0) {
        const int stops = player->countInErrorOutput(stopped);
        ASSERT_TRUE(waitFor(
            [&] {
                return player->keys(QString::fromUtf8(c.key)) &&
                       player->waitForErrorOutput(stopped, stops + 1, 300);
            },
            1500, 0));
    }
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - c-good.mp4"), 4000))
        << "title: " << player->title().toStdString();
    EXPECT_TRUE(player->waitForColour(QStringLiteral("blue"), 2000));
    EXPECT_TRUE(player->dialogs().empty()) << "no message for a file the user did not ask for";
    EXPECT_EQ(player->closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Folder, BrokenBetweenTest,
                         ::testing::Values(BrokenBetween{"ByTheEnd", "folder/a.mp4", ""},
                                           // Long, so the key and not the end moves on.
                                           BrokenBetween{"ByNext", "walk/a.mp4", "Page_Down"}),
                         caseName);

} // namespace
} // namespace e2e

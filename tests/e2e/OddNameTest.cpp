#include "Desktop.h"
#include "Files.h"
#include "NamedCases.h"
#include "platform/PathBytes.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

using namedcases::PrintTo;

const QString stopped = QStringLiteral("handleProc: libvlc_MediaPlayerStopped");

// Folders of 200 'd' in front of the name until the whole path is about `bytes` long.
QByteArray deepFolders(const QByteArray& base, int bytes, const QByteArray& name) {
    QByteArray path = base;
    while (path.size() + 201 + name.size() <= bytes)
        path += QByteArray(200, 'd') + '/';
    return path;
}

struct OddName {
    const char* name;
    QByteArray file; // the file's name, as bytes
    int pathBytes;   // 0: in the test's folder; else the path's length, give or take
    bool relative;   // given on the command line relative to the working folder
    bool dialog;     // the Open dialog hands the name over as it is typed
};

class OddNameTest : public CaseTest<DesktopTest, OddName> {
protected:
    // Presses the key until the player stops the file to move on (a file that reports no
    // position yet is not skipped), then waits for the title.
    bool stepTo(const QString& key, const QString& title) {
        const int stops = player->countInErrorOutput(stopped);
        return waitFor(
                   [&] {
                       return player->keys(key) &&
                              player->waitForErrorOutput(stopped, stops + 1, 300);
                   },
                   2000, 0) &&
               player->waitForTitle(title, 3000);
    }

    // The toolkit's own removal cannot name files whose names are not UTF-8.
    ~OddNameTest() override {
        std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString());
    }

    QTemporaryDir dir;
};

// xdotool types only what the keyboard map can give, so the dialog gets ASCII names.
// The name opened from the command line plays with the name in the title, the play list
// walks from it to its neighbour and back, and the Open dialog opens it again.
TEST_P(OddNameTest, PlaysFromTheCommandLineTheWalkAndTheDialog) {
    const OddName& c = GetParam();
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    const QByteArray folder = c.pathBytes == 0 ? base : deepFolders(base, c.pathBytes, c.file);
    const QByteArray path = folder + c.file;
    // Long enough that the first picture of a cold start comes while it still plays.
    ASSERT_TRUE(copyTo(clipPath(QStringLiteral("long.mp4")), path));
    // Long too, so neither ends and moves on by itself between the steps.
    ASSERT_TRUE(copyTo(clipPath(QStringLiteral("long.mp4")), folder + "0-neighbour.mp4"));
    if (c.pathBytes != 0) {
        ASSERT_NEAR(path.size(), c.pathBytes, 201);
    }

    const QString name = platform::pathForDisplay(platform::pathFromBytes(c.file));
    const QString title = QStringLiteral("Corvilo - ") + name;
    const QString neighbour = QStringLiteral("Corvilo - 0-neighbour.mp4");
    Launch launch{{platform::pathFromBytes(c.relative ? c.file : path)}};
    if (c.relative)
        launch.workingDir = platform::pathFromBytes(folder);
    ASSERT_TRUE(start(launch));

    EXPECT_TRUE(player->waitForTitle(title, 4000)) << "title: " << player->title().toStdString();
    EXPECT_TRUE(waitFor([&] { return distinctColours(player->grabVideo()) >= 5; }, 5000))
        << player->errorOutput().toStdString();
    EXPECT_TRUE(player->dialogs().empty());
    EXPECT_TRUE(stepTo(QStringLiteral("Page_Down"), neighbour))
        << "title: " << player->title().toStdString();
    EXPECT_TRUE(stepTo(QStringLiteral("Page_Down"), title))
        << "title: " << player->title().toStdString();

    if (c.dialog) {
        ASSERT_TRUE(stepTo(QStringLiteral("Page_Up"), neighbour));
        ASSERT_TRUE(player->openThroughDialog(platform::pathFromBytes(path)));
        EXPECT_TRUE(player->waitForTitle(title, 4000))
            << "title: " << player->title().toStdString();
    }
    EXPECT_TRUE(player->dialogs().empty());
    EXPECT_EQ(player->closeAndWait(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, OddNameTest,
    ::testing::Values(OddName{"Latin1", "caf\xe9.mp4", 0, false, false},
                      OddName{"Newline", "two\nlines.mp4", 0, false, false},
                      OddName{"Quotes", "it's \"quoted\".mp4", 0, false, false},
                      OddName{"LeadingDashRelative", "-dash.mp4", 0, true, true},
                      OddName{"TitlePlaceholder", "a[*]b.mp4", 0, false, true},
                      OddName{"PercentEscape", "a%20b.mp4", 0, false, true},
                      OddName{"Path300Bytes", "long-name.mp4", 300, false, true},
                      OddName{"Path4000Bytes", "\xe6\xb7\xb1\xe3\x81\x84.mp4", 4000, false, false}),
    caseName);

} // namespace
} // namespace e2e

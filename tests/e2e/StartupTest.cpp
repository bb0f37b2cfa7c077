#include "Desktop.h"
#include "Files.h"
#include "NamedCases.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <functional>

namespace e2e {
namespace {

using namedcases::PrintTo;

using StartupTest = DesktopTest;

TEST_F(StartupTest, PlaysTheFileOnTheCommandLineAndExitsWithZeroWhenClosed) {
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    const int left = 3000 - static_cast<int>(clock.elapsed());
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), left))
        << "title: " << player->title().toStdString();

    // The colour bars of the test pattern, not a black or blank window.
    int colours = 0;
    EXPECT_TRUE(
        waitFor([&] { return (colours = distinctColours(player->grabVideo())) >= 5; }, 2000))
        << colours << " colours in the picture";
    EXPECT_TRUE(player->dialogs().empty());

    EXPECT_EQ(player->closeAndWait(3000), 0);
}

// The advertising library is looked for beside the executable: a copy of the program with a
// library that refuses the close stays open when the window manager closes it.
TEST_F(StartupTest, FindsTheAdvertisingLibraryBesideTheProgram) {
    QTemporaryDir installed;
    ASSERT_TRUE(installed.isValid());
    const QString program = copyInto(installed.path(), playerPath(), QStringLiteral("corvilo"));
    ASSERT_FALSE(program.isEmpty());
    ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(playerPath())));
    ASSERT_FALSE(
        copyInto(installed.path(), QStringLiteral(CORVILO_ADS_KEEP), QStringLiteral("libads.so"))
            .isEmpty());

    Launch launch{{clipPath(QStringLiteral("long.mp4"))}};
    launch.program = program;
    ASSERT_TRUE(start(launch));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    EXPECT_FALSE(player->closeAndWait(1500).has_value()) << "the program ended";
    EXPECT_TRUE(player->running());
    EXPECT_TRUE(player->mainWindow().has_value());
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo - long.mp4"));
}

struct EmptyStart {
    const char* name;
    std::function<QStringList()> args;
};

using StartsEmptyTest = CaseTest<DesktopTest, EmptyStart>;

// None of these names a readable file: the player comes up idle and says nothing.
TEST_P(StartsEmptyTest, ShowsAnIdleWindowWithoutAnyMessage) {
    ASSERT_TRUE(start({GetParam().args()}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 3000))
        << "title: " << player->title().toStdString();
    EXPECT_TRUE(holdsFor(
        [&] {
            return player->running() && player->windows().size() == 1 &&
                   player->title() == QStringLiteral("Corvilo");
        },
        1500))
        << "running: " << player->running() << ", windows: " << player->windows().size()
        << ", title: " << player->title().toStdString();
    EXPECT_EQ(player->closeAndWait(3000), 0);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, StartsEmptyTest,
    ::testing::Values(
        EmptyStart{"NoArgument", [] { return QStringList(); }},
        EmptyStart{"MissingFile",
                   [] { return QStringList{clipPath(QStringLiteral("no-such-clip.mp4"))}; }},
        // Quotes are part of the path, so this names no file.
        EmptyStart{"QuotedPath",
                   [] { return QStringList{u'"' + clipPath(QStringLiteral("clip.mp4")) + u'"'}; }}),
    caseName);

} // namespace
} // namespace e2e

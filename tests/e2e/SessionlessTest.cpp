/*
 * Checks that the player copes when desktop services are missing. With the session bus address
 * pointing at nothing, it still plays and prints nothing about the bus. With no reachable display,
 * it writes one fixed line to standard error and exits with a nonzero code instead of aborting.
 * The first test uses the desktop fixture; the second starts the program directly with a trimmed
 * environment.
 */
#include "Desktop.h"
#include "NamedCases.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace e2e {
namespace {

using namedcases::PrintTo;

using NoSessionBusTest = DesktopTest;

TEST_F(NoSessionBusTest, PlaysAndSaysNothingAboutTheBus) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray old = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // The path lies in a fresh temporary folder, so no daemon can be listening there.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus").toUtf8());
    const bool started = start({{clipPath(QStringLiteral("long.mp4"))}});
    // Restored before the assertion, so a failed start does not leave the dead address for later
    // tests.
    qputenv("DBUS_SESSION_BUS_ADDRESS", old);
    ASSERT_TRUE(started);
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    EXPECT_EQ(player->closeAndWait(), 0);
    // libvlc's own screen saver module may complain; the player itself says nothing.
    const QString said = player->errorOutput();
    for (const char* word : {"QDBus", "qt.dbus", "mpris", "org.freedesktop.ScreenSaver"})
        EXPECT_FALSE(said.contains(QString::fromLatin1(word), Qt::CaseInsensitive))
            << said.toStdString();
}

struct DisplayCase {
    const char* name;
    const char* display; // null: DISPLAY unset
};

class NoDisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(NoDisplayTest, OneLineAndAFailureCode) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With Wayland and the platform override removed, DISPLAY alone decides whether a screen is
    // reachable.
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    if (GetParam().display == nullptr)
        env.remove(QStringLiteral("DISPLAY"));
    else
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(GetParam().display));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(playerPath(), {clipPath(QStringLiteral("clip.mp4"))});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "it must not abort";
    EXPECT_NE(program.exitCode(), 0);
    EXPECT_EQ(program.readAllStandardError(), "corvilo: cannot connect to a display\n");
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(, NoDisplayTest,
                         ::testing::Values(DisplayCase{"Unset", nullptr},
                                           DisplayCase{"NoServerThere", ":731"}),
                         caseName);

} // namespace
} // namespace e2e

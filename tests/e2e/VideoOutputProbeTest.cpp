#include "Desktop.h"

#include "platform/VideoOutput.h"

#include <QElapsedTimer>
#include <QFile>
#include <ctime>
#include <unistd.h>

namespace e2e {
namespace {

// Bounds a wait for what a started player does; it comes far sooner but on a loaded machine.
constexpr int startGuardMs = 20000;
// How much earlier than asked the player's timer may end the probe.
constexpr int timerEarlyMs = 100;
const QString hangingGl = QStringLiteral("LD_LIBRARY_PATH=" CORVILO_HANGING_GL_DIR);

// How long ago the process started, by the kernel's record (to its clock tick); -1 when it
// is gone.
qint64 startedMsAgo(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // The fields after the name, which may hold anything, in brackets; the start is the
    // 22nd field, in ticks since boot.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const qint64 startTicks = fields[19].toLongLong();
    timespec now{};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000 -
           startTicks * 1000 / ::sysconf(_SC_CLK_TCK);
}

// The player started without a file asks in a child process how OpenGL is done. Whatever
// that child does, it must not outlive the player, nor hold the player's standard output.
class VideoOutputProbeTest : public DesktopTest {
protected:
    // The idle player, its standard output the pipe; with a libGL whose GLX never answers
    // when asked. Only started: the probe's deadline runs from then on.
    [[nodiscard]] bool spawnIdle(bool glxHangs) {
        output = std::make_unique<OutputPipe>();
        Launch launch{{}};
        launch.standardOutput = output->writeEnd();
        if (glxHangs)
            launch.environment = {hangingGl};
        player = std::make_unique<Player>(launch);
        const bool spawned = player->spawn();
        output->closeWriteEnd();
        return spawned;
    }
    // The probe, looked for from the start: waiting in GLX, it is there until its deadline.
    std::vector<qint64> waitForProbe() const {
        std::vector<qint64> probes;
        waitFor([&] { return !(probes = glProbesOf(player->pid())).empty() || !player->running(); },
                startGuardMs, 10);
        return probes;
    }
    // The window manager's close ends the player, and nothing it started is left.
    void expectClosesLeavingNothing() {
        const qint64 pid = player->pid();
        EXPECT_EQ(player->closeAndWait(startGuardMs), 0);
        EXPECT_TRUE(output->endsWithin(1000)) << "its standard output is still held";
        EXPECT_TRUE(glProbesOf(pid).empty()) << "its probe still runs";
    }

    std::unique_ptr<OutputPipe> output;
};

// The close must not wait for the probe: a player closed while its probe still waits, with
// closeMarginMs of the probe's time left, ends before the probe's deadline. Where the window
// shows too late to leave that much (a loaded machine), the attempt tells nothing and the
// player is started again, a few times at most.
TEST_F(VideoOutputProbeTest, AProbeStuckInGlxEndsWithThePlayer) {
    constexpr int closeMarginMs = 700;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(spawnIdle(true));
        const std::vector<qint64> probes = waitForProbe();
        ASSERT_EQ(probes.size(), 1u) << "the probe is not waiting in GLX";
        QElapsedTimer clock;
        clock.start();
        const qint64 deadlineMs = platform::probeWaitMs - timerEarlyMs - startedMsAgo(probes[0]);
        ASSERT_TRUE(
            waitFor([&] { return player->mainWindow() || !player->running(); }, startGuardMs));
        ASSERT_TRUE(player->running());
        const qint64 leftMs = deadlineMs - clock.elapsed();
        const bool judged = leftMs >= closeMarginMs && !glProbesOf(player->pid()).empty();
        expectClosesLeavingNothing();
        if (HasFailure())
            return;
        if (judged) {
            EXPECT_LT(clock.elapsed(), deadlineMs)
                << "the close waited for the probe's deadline: asked with " << leftMs
                << " ms left, the player ended " << clock.elapsed() - deadlineMs << " ms past it";
            return;
        }
        player.reset();
    }
    GTEST_SKIP() << "the window never showed early enough before the probe's deadline";
}

TEST_F(VideoOutputProbeTest, AProbeStuckInGlxIsEndedAtItsDeadlineAndThePlayerDrawsThePicture) {
    ASSERT_TRUE(spawnIdle(true));
    EXPECT_EQ(waitForProbe().size(), 1u) << "the probe is not waiting in GLX";
    EXPECT_TRUE(player->waitForErrorOutput(
        QStringLiteral("video output: picture sink (the OpenGL probe gave no answer)"), 1, startGuardMs))
        << player->errorOutput().toStdString();
    EXPECT_TRUE(glProbesOf(player->pid()).empty()) << "the probe outlived its deadline";
    EXPECT_TRUE(player->running());
    ASSERT_TRUE(waitFor([&] { return player->mainWindow().has_value(); }, startGuardMs));
    expectClosesLeavingNothing();
}

// The probe's pipe is no longer watched once closed: Qt would warn about the descriptor.
TEST_F(VideoOutputProbeTest, AnAnsweringProbeEndsWithoutAWarning) {
    ASSERT_TRUE(spawnIdle(false));
    ASSERT_TRUE(waitFor([&] { return player->mainWindow().has_value(); }, startGuardMs));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("video output: "), 1, startGuardMs));
    // Qt looks at its watched descriptors each time round its loop.
    EXPECT_TRUE(holdsFor([&] { return player->running(); }, 500));
    expectClosesLeavingNothing();
    EXPECT_FALSE(player->errorOutput().contains(QStringLiteral("QSocketNotifier")))
        << player->errorOutput().toStdString();
}

} // namespace
} // namespace e2e

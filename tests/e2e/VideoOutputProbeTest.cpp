#include "Desktop.h"

#include "platform/VideoOutput.h"

namespace e2e {
namespace {

// Beyond the probe's own deadline: the player's start and a loaded machine.
constexpr int slackMs = 3000;
const QString hangingGl = QStringLiteral("LD_LIBRARY_PATH=" CORVILO_HANGING_GL_DIR);

// The player started without a file asks in a child process how OpenGL is done. Whatever
// that child does, it must not outlive the player, nor hold the player's standard output.
class VideoOutputProbeTest : public DesktopTest {
protected:
    // The idle player, its standard output the pipe; with a libGL whose GLX never answers
    // when asked.
    [[nodiscard]] bool startIdle(bool glxHangs) {
        Launch launch{{}};
        launch.standardOutput = output.writeEnd();
        if (glxHangs)
            launch.environment = {hangingGl};
        const bool started = start(launch);
        output.closeWriteEnd();
        return started && player->waitForTitle(QStringLiteral("Corvilo"), 3000);
    }
    // The window manager's close ends the player, and nothing it started is left.
    void expectClosesLeavingNothing() {
        const qint64 pid = player->pid();
        EXPECT_EQ(player->closeAndWait(3000), 0);
        EXPECT_TRUE(output.endsWithin(1000)) << "its standard output is still held";
        EXPECT_TRUE(glProbesOf(pid).empty()) << "its probe still runs";
    }

    OutputPipe output;
};

TEST_F(VideoOutputProbeTest, AProbeStuckInGlxEndsWithThePlayer) {
    ASSERT_TRUE(startIdle(true));
    EXPECT_EQ(glProbesOf(player->pid()).size(), 1u) << "the probe is not waiting in GLX";
    expectClosesLeavingNothing();
}

TEST_F(VideoOutputProbeTest, AProbeStuckInGlxIsEndedAtItsDeadlineAndTheOutputIsX11) {
    ASSERT_TRUE(startIdle(true));
    EXPECT_TRUE(player->waitForErrorOutput(
        QStringLiteral("video output: picture sink (the OpenGL probe gave no answer)"), 1,
        platform::probeWaitMs + slackMs))
        << player->errorOutput().toStdString();
    EXPECT_TRUE(glProbesOf(player->pid()).empty()) << "the probe outlived its deadline";
    EXPECT_TRUE(player->running());
    expectClosesLeavingNothing();
}

// The probe's pipe is no longer watched once closed: Qt would warn about the descriptor.
TEST_F(VideoOutputProbeTest, AnAnsweringProbeEndsWithoutAWarning) {
    ASSERT_TRUE(startIdle(false));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("video output: "), 1,
                                           platform::probeWaitMs + slackMs));
    // Qt looks at its watched descriptors each time round its loop.
    EXPECT_TRUE(holdsFor([&] { return player->running(); }, 500));
    expectClosesLeavingNothing();
    EXPECT_FALSE(player->errorOutput().contains(QStringLiteral("QSocketNotifier")))
        << player->errorOutput().toStdString();
}

} // namespace
} // namespace e2e

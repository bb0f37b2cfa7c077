#include "PlayerFixture.h"
#include "Waiting.h"
#include "app/Entry.h"
#include "platform/AppGlobals.h"
#include "platform/Shell.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "ui/PlayWnd.h"

#include <QElapsedTimer>
#include <QTimerEvent>
#include <gtest/gtest.h>

namespace {

// The whole player with the real libvlc engine, its timer driving the end of each file.
class PlaybackFlowTest : public testing::Test {
protected:
    void SetUp() override {
        platform::setErrorBoxHook(
            [this](QWidget*, const QString& text, const QString&) { errors << text; });
        ASSERT_TRUE(initMainWindow());
        mainWindow->show();
    }

    void TearDown() override {
        endPlayer();
        platform::setErrorBoxHook(nullptr);
    }

    int state() const {
        return playLogic->mediaPlayer != nullptr ? playLogic->mediaPlayer->getState() : -1;
    }

    QString current() const { return fileNameOf(playLogic->filePath); }

    QStringList errors;
};

constexpr int startMs = 5000;

// Counts the main timer's ticks as they begin, and when the last one began.
class TickWatch : public QObject {
public:
    explicit TickWatch(QObject* window) { window->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == timerId) {
            ++ticks;
            lastTickMs = clock.elapsed();
        }
        return false;
    }

    QElapsedTimer clock;
    int ticks = 0;
    qint64 lastTickMs = -1;
};

} // namespace

// The first tick after the end moves on, and it comes when the timer is due; what moving on
// costs (stopping one file, opening the next) is the machine's, not the timer's. The end is
// seen at three phases a third of a second apart, shifted by pausing for that long, so a
// slower timer cannot pass by lining up with the clip's length.
TEST_F(PlaybackFlowTest, EndOfAFileStartsTheNextWithinATimerTick) {
    TickWatch watch(mainWindow);
    watch.clock.start();
    for (const int shiftMs : {0, 333, 666}) {
        SCOPED_TRACE(shiftMs);
        ASSERT_TRUE(playLogic->openFile(clipPath("folder/a.mp4")));
        ASSERT_EQ(playLogic->playList.count(), 3);
        ASSERT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
        if (shiftMs > 0) {
            playLogic->pause();
            waitFor([] { return false; }, shiftMs, 5);
            playLogic->play();
            ASSERT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
        }

        // Polled far more often than the timer ticks, so the moment of the end is seen.
        ASSERT_TRUE(waitFor([this] { return state() == stateEnded; }, startMs, 2));
        const qint64 endMs = watch.clock.elapsed();
        const int ticksAtEnd = watch.ticks;
        ASSERT_TRUE(waitFor([this] { return current() == QStringLiteral("b.mp4"); }, startMs, 2));
        EXPECT_EQ(watch.ticks, ticksAtEnd + 1) << "ticks it took to move on";
        EXPECT_LE(watch.lastTickMs - endMs, mainTimerPeriodMs + 150);
        EXPECT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
        EXPECT_EQ(playLogic->playList.currentIndex(), 1);
    }
    EXPECT_TRUE(errors.isEmpty());
}

// What the engine's Playing event does, with the timer stopped so that only the event can
// do it: the engine resumed behind the controller's back takes the controller's volume, and
// the hidden render window shows again.
TEST_F(PlaybackFlowTest, PlayingEventAppliesTheVolumeAndShowsTheVideo) {
    mainWindow->killTimer(timerId);
    timerId = 0;
    ASSERT_TRUE(playLogic->openFile(clipPath("long.mp4")));
    MediaPlayer* engine = playLogic->mediaPlayer;
    ASSERT_NE(engine, nullptr);
    ASSERT_TRUE(waitFor(
        [&] { return state() == statePlaying && engine->getVolume() == 100 && engine->hasVideo(); },
        startMs));
    playLogic->pause();
    ASSERT_TRUE(waitFor([this] { return state() == statePaused; }, startMs));
    playLogic->volume = 30; // not handed on while the engine is paused
    playWnd->showRenderWindow(false);
    ASSERT_TRUE(playWnd->renderWindowHidden());

    engine->play();
    EXPECT_TRUE(waitFor([&] { return engine->getVolume() == 30; }, startMs))
        << "volume " << engine->getVolume();
    EXPECT_TRUE(waitFor([] { return !playWnd->renderWindowHidden(); }, startMs));
}

TEST_F(PlaybackFlowTest, EndOfTheLastFileStops) {
    ASSERT_TRUE(playLogic->openFile(clipPath("folder/c.mp4")));
    ASSERT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
    ASSERT_TRUE(waitFor([this] { return state() == stateStopped; }, startMs));
    // A few ticks later it has not wrapped round to the first file.
    waitFor([] { return false; }, 3 * mainTimerPeriodMs);
    EXPECT_EQ(state(), stateStopped);
    EXPECT_EQ(current(), QStringLiteral("c.mp4"));
    EXPECT_EQ(playLogic->playList.currentIndex(), 2);
}

// walk/ holds three 20 s clips: no end moves the list on between the steps.
TEST_F(PlaybackFlowTest, SkipWalksTheFolderWithRealFiles) {
    ASSERT_TRUE(playLogic->openFile(clipPath("walk/b.mp4")));
    ASSERT_TRUE(waitFor([] { return playLogic->mediaPlayer->getTime() > 0; }, startMs));
    const struct {
        int direction;
        const char* file;
    } steps[] = {{+1, "c.mp4"}, {+1, "a.mp4"}, {-1, "c.mp4"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file);
        playLogic->skip(step.direction);
        EXPECT_EQ(current(), QString::fromUtf8(step.file));
        // A file that reports no position yet is not skipped, so wait for one.
        EXPECT_TRUE(waitFor([] { return playLogic->mediaPlayer->getTime() > 0; }, startMs));
    }
}

TEST_F(PlaybackFlowTest, BadFilesAreReportedAndLeaveThePlayerReadyForTheNextGoodOne) {
    // Unplayable content opens (the library only finds out while playing) and is reported
    // by the next timer tick; a name without "mp4" after its last '.' is refused at once.
    for (const char* name : {"random.mp4", "empty.mp4", "truncated.mp4"}) {
        SCOPED_TRACE(name);
        errors.clear();
        ASSERT_TRUE(playLogic->openFile(clipPath(QString::fromUtf8(name))));
        EXPECT_TRUE(waitFor([this] { return !errors.isEmpty(); }, startMs));
        EXPECT_EQ(errors, QStringList{"Could not load the file"});
        EXPECT_EQ(state(), stateStopped);
        EXPECT_EQ(current(), QString());
    }
    errors.clear();
    EXPECT_FALSE(playLogic->openFile(clipPath("clip.avi")));
    EXPECT_EQ(errors, QStringList{"Could not load the file"});

    ASSERT_TRUE(playLogic->openFile(clipPath("clip.mp4")));
    EXPECT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
    EXPECT_EQ(current(), QStringLiteral("clip.mp4"));
}

TEST_F(PlaybackFlowTest, AShortClipThatEndsIsNoError) {
    ASSERT_TRUE(playLogic->openFile(clipPath("tiny/tiny.mp4")));
    ASSERT_TRUE(waitFor([this] { return state() == stateStopped; }, startMs));
    waitFor([] { return false; }, 2 * mainTimerPeriodMs);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(playLogic->playList.count(), 1);
}

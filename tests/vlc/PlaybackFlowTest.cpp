#include "PlayerFixture.h"
#include "Waiting.h"
#include "app/Entry.h"
#include "platform/AppGlobals.h"
#include "platform/Shell.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "ui/PlayWnd.h"

#include <QAbstractEventDispatcher>
#include <QTimerEvent>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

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

// Notes, as each of the main timer's ticks begins, the file and the engine's state it finds.
class TickWatch : public QObject {
public:
    struct Tick {
        QString file;
        int state;
    };

    TickWatch(QObject* window, std::function<Tick()> look) : look(std::move(look)) {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Timer && static_cast<QTimerEvent*>(e)->timerId() == timerId)
            ticks.push_back(look());
        return false;
    }

    // How many ticks began on the file from the first that found it ended on.
    int ticksOnFromItsEnd(const QString& file) const {
        const auto end = std::find_if(ticks.begin(), ticks.end(), [&](const Tick& t) {
            return t.file == file && t.state == stateEnded;
        });
        return int(std::count_if(end, ticks.end(), [&](const Tick& t) { return t.file == file; }));
    }

    std::function<Tick()> look;
    std::vector<Tick> ticks;
};

} // namespace

// The first tick after the end moves on: no tick that finds the end leaves the file for a
// later one, however late the machine lets the ticks come. The end is met at three phases a third
// of a second apart, shifted by pausing for that long. The ticks come every period.
TEST_F(PlaybackFlowTest, EndOfAFileStartsTheNextWithinATimerTick) {
    const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(mainWindow);
    const auto mainTimer = std::find_if(timers.begin(), timers.end(),
                                        [](const auto& t) { return t.timerId == timerId; });
    ASSERT_NE(mainTimer, timers.end());
    EXPECT_EQ(mainTimer->interval, mainTimerPeriodMs);

    TickWatch watch(mainWindow, [this] { return TickWatch::Tick{current(), state()}; });
    for (const int shiftMs : {0, 333, 666}) {
        SCOPED_TRACE(shiftMs);
        watch.ticks.clear();
        ASSERT_TRUE(playLogic->openFile(clipPath("folder/a.mp4")));
        ASSERT_EQ(playLogic->playList.count(), 3);
        ASSERT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
        if (shiftMs > 0) {
            playLogic->pause();
            waitFor([] { return false; }, shiftMs, 5);
            playLogic->play();
            ASSERT_TRUE(waitFor([this] { return state() == statePlaying; }, startMs));
        }

        ASSERT_TRUE(waitFor([this] { return current() == QStringLiteral("b.mp4"); }, startMs));
        EXPECT_LE(watch.ticksOnFromItsEnd(QStringLiteral("a.mp4")), 1)
            << "ticks it took to move on";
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

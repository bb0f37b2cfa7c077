#include "NamedCases.h"
#include "PlayerFixture.h"
#include "Waiting.h"

#include "platform/AppGlobals.h"
#include "platform/Shell.h"
#include "playback/PlayLogic.h"

#include <QDir>
#include <QLoggingCategory>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <sys/stat.h>
#include <thread>
#include <utility>

namespace {

using namedcases::PrintTo;

using PlayLogicTest = ControllerFixture;

const QStringList abc = {"a.mp4", "b.mp4", "c.mp4"};

QStringList listPaths(const PlayListData& list) {
    QStringList names;
    for (int i = 0; i < list.count(); ++i)
        names << fileNameOf(list.pathAt(i));
    return names;
}

TEST_F(PlayLogicTest, OpenFilePlaysAndBuildsTheFolderList) {
    makeFiles({"a.mp4", "b.mp4", "c.mp4", "notes.txt"});
    ASSERT_TRUE(playLogic->openFile(pathOf("b.mp4")));
    ASSERT_NE(engine(), nullptr);
    EXPECT_EQ(engine()->state, 3);
    EXPECT_EQ(playLogic->fileName, "b.mp4");
    EXPECT_EQ(playLogic->filePath, pathOf("b.mp4"));
    EXPECT_EQ(playLogic->mediaKind, 1);
    EXPECT_EQ(listPaths(playLogic->playList), abc);
    EXPECT_EQ(playLogic->playList.currentIndex(), 1);
    EXPECT_TRUE(playLogic->canSkip());
    // The engine draws into the video window's render window, shown for media with video.
    EXPECT_EQ(engine()->window, video.renderWindow());
    EXPECT_TRUE(video.visible);
    EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(PlayLogicTest, EngineIsMadeOnceAndReusedForLaterFiles) {
    makeFiles(abc);
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    FakeEngine* first = engine();
    QWidget* render = video.renderWindow();
    ASSERT_TRUE(playLogic->openFile(pathOf("c.mp4")));
    EXPECT_EQ(enginesMade, 1);
    EXPECT_EQ(engine(), first);
    EXPECT_EQ(engine()->window, render);
    EXPECT_EQ(playLogic->fileName, "c.mp4");
}

TEST_F(PlayLogicTest, FailedOpenReportsAndKeepsWhatWasThere) {
    makeFiles({"a.mp4", "b.mp4", "clip.avi", "broken.mp4"});
    // What is no regular file is refused before the engine sees it: a FIFO would block its
    // first read for good.
    ASSERT_EQ(mkfifo(pathOf("pipe.mp4").toUtf8().constData(), 0600), 0);
    ASSERT_TRUE(QDir().mkdir(pathOf("folder.mp4")));
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    FakeEngine* first = engine();
    first->failPaths = {pathOf("broken.mp4")};

    for (const QString& bad : {pathOf("clip.avi"), pathOf("broken.mp4"), pathOf("pipe.mp4"),
                               pathOf("folder.mp4"), pathOf("missing.mp4"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        errorBoxes.clear();
        first->state = 3;
        EXPECT_FALSE(playLogic->openFile(bad));
        ASSERT_EQ(errorBoxes.size(), 1u);
        EXPECT_EQ(errorBoxes[0].text, "Could not load the file");
        EXPECT_EQ(errorBoxes[0].caption, "Corvilo");
        EXPECT_EQ(engine(), first);
        EXPECT_EQ(first->state, 5) << "playback is stopped before the file is tried";
        EXPECT_EQ(playLogic->fileName, "a.mp4");
        EXPECT_EQ(playLogic->mediaKind, 1);
        EXPECT_EQ(listPaths(playLogic->playList), QStringList({"a.mp4", "b.mp4", "broken.mp4"}));
        EXPECT_EQ(playLogic->playList.currentIndex(), 0);
    }
    for (const char* never : {"pipe.mp4", "folder.mp4"})
        EXPECT_EQ(std::count(log->begin(), log->end(), "openMedia " + pathOf(never).toStdString()),
                  0)
            << never;
}

TEST_F(PlayLogicTest, EngineThatCannotStartIsGivenBack) {
    makeFiles({"a.mp4"});
    initializeResult = false;
    EXPECT_FALSE(playLogic->openFile(pathOf("a.mp4")));
    EXPECT_EQ(playLogic->mediaPlayer, nullptr);
    EXPECT_EQ(*log, FakeEngine::Log({"initialize", "release", "destroy"}));
    EXPECT_EQ(errorBoxes.size(), 1u);
}

struct SkipCase {
    const char* name;
    const char* start;
    int direction;
    QStringList failing; // paths that fail to load, as names
    const char* expectedFile;
    QStringList expectedList;
};

using SkipTest = CaseTest<PlayerFixture, SkipCase>;

TEST_P(SkipTest, WalksTheFolder) {
    const SkipCase& c = GetParam();
    makeFiles(abc);
    ASSERT_TRUE(playLogic->openFile(pathOf(c.start)));
    for (const QString& name : c.failing)
        engine()->failPaths.insert(pathOf(name));
    engine()->time = 1000; // past the start, so the skip is taken
    playLogic->skip(c.direction);
    EXPECT_EQ(playLogic->fileName, c.expectedFile);
    EXPECT_EQ(listPaths(playLogic->playList), c.expectedList);
    if (!c.expectedList.isEmpty()) {
        EXPECT_EQ(engine()->state, 3);
        EXPECT_EQ(fileNameOf(playLogic->playList.pathAt(playLogic->playList.currentIndex())),
                  c.expectedFile);
    } else {
        EXPECT_EQ(engine()->state, 5) << "nothing left to play";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipTest,
    ::testing::Values(
        SkipCase{"next", "b.mp4", +1, {}, "c.mp4", abc},
        SkipCase{"nextWraps", "c.mp4", +1, {}, "a.mp4", abc},
        SkipCase{"previousWraps", "a.mp4", -1, {}, "c.mp4", abc},
        SkipCase{"previous", "c.mp4", -1, {}, "b.mp4", abc},
        SkipCase{"nextDropsFailing", "a.mp4", +1, {"b.mp4"}, "c.mp4", {"a.mp4", "c.mp4"}},
        SkipCase{"nextDropsAcrossWrap", "b.mp4", +1, {"c.mp4"}, "a.mp4", {"a.mp4", "b.mp4"}},
        SkipCase{"previousDropsFailing", "c.mp4", -1, {"b.mp4"}, "a.mp4", {"a.mp4", "c.mp4"}},
        SkipCase{"previousDropsAcrossWrap", "b.mp4", -1, {"a.mp4", "c.mp4"}, "b.mp4", {"b.mp4"}},
        SkipCase{"allFail", "a.mp4", +1, {"a.mp4", "b.mp4", "c.mp4"}, "a.mp4", {}}),
    caseName);

TEST_F(PlayLogicTest, SkipIsRefusedWhenItCannotStep) {
    makeFiles({"a.mp4", "b.mp4", ".hidden.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    // Just started and no position yet.
    engine()->time = 0;
    playLogic->skip(+1);
    EXPECT_EQ(playLogic->fileName, "a.mp4");

    // Opened by a name the folder's list leaves out (a hidden file): nothing is current, so
    // neither a skip nor the end of the file moves on.
    ASSERT_TRUE(playLogic->openFile(pathOf(".hidden.mp4")));
    EXPECT_EQ(playLogic->playList.count(), 2);
    EXPECT_EQ(playLogic->playList.currentIndex(), -1);
    EXPECT_FALSE(playLogic->canSkip());
    engine()->time = 1000;
    playLogic->skip(+1);
    EXPECT_EQ(playLogic->fileName, ".hidden.mp4");
    engine()->state = 6;
    playLogic->timerProc();
    EXPECT_EQ(playLogic->fileName, ".hidden.mp4");
    EXPECT_EQ(engine()->state, 5);
}

TEST_F(PlayLogicTest, SingleFileFolderCannotSkip) {
    makeFiles({"only.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("only.mp4")));
    EXPECT_FALSE(playLogic->canSkip());
    engine()->time = 1000;
    log->clear();
    playLogic->skip(+1);
    playLogic->skip(-1);
    EXPECT_TRUE(log->empty());
}

struct TimerCase {
    const char* name;
    const char* start;
    int state;
    const char* expectedFile;
    int expectedState;
};

using TimerTest = CaseTest<PlayerFixture, TimerCase>;

TEST_P(TimerTest, EndOfMediaMovesOnExceptAfterTheLast) {
    const TimerCase& c = GetParam();
    makeFiles(abc);
    ASSERT_TRUE(playLogic->openFile(pathOf(c.start)));
    engine()->state = c.state;
    engine()->time = 2000;
    engine()->length = 2000;
    playLogic->timerProc();
    EXPECT_EQ(playLogic->fileName, c.expectedFile);
    EXPECT_EQ(engine()->state, c.expectedState);
}

INSTANTIATE_TEST_SUITE_P(Cases, TimerTest,
                         ::testing::Values(TimerCase{"endedFirst", "a.mp4", 6, "b.mp4", 3},
                                           TimerCase{"endedMiddle", "b.mp4", 6, "c.mp4", 3},
                                           TimerCase{"endedLast", "c.mp4", 6, "c.mp4", 5},
                                           TimerCase{"paused", "a.mp4", 4, "a.mp4", 4}),
                         caseName);

// How a file the engine cannot play is met: the engine gives up (error state), or ends it
// at once without it ever having a length or a position.
struct UnplayableCase {
    const char* name;
    const char* start;
    int reach; // 0: the started file itself; -1/+1: Previous/Next; 2: the started file ends
    int failState;
    std::int64_t failLength;
    int errorBoxes;
    QStringList list;
    const char* playing; // empty: nothing plays
    const char* current; // empty: no entry is current
};

using UnplayableTest = CaseTest<PlayerFixture, UnplayableCase>;

TEST_P(UnplayableTest, IsDroppedAndReportedOnlyWhenTheUserAskedForIt) {
    const UnplayableCase& c = GetParam();
    makeFiles(abc);
    ASSERT_TRUE(playLogic->openFile(pathOf(c.start)));
    engine()->length = 2000;
    engine()->time = 1000;
    if (c.reach == 2) {
        engine()->state = 6;
        playLogic->timerProc();
    } else if (c.reach != 0) {
        playLogic->skip(c.reach);
    }
    ASSERT_EQ(engine()->state, 3);
    engine()->state = c.failState;
    engine()->length = c.failLength;
    engine()->time = 0;
    playLogic->timerProc();

    EXPECT_EQ(static_cast<int>(errorBoxes.size()), c.errorBoxes);
    if (!errorBoxes.empty()) {
        EXPECT_EQ(errorBoxes[0].text, "Could not load the file");
    }
    EXPECT_EQ(listPaths(playLogic->playList), c.list);
    EXPECT_EQ(fileNameOf(playLogic->playList.pathAt(playLogic->playList.currentIndex())),
              c.current);
    if (*c.playing != 0) {
        EXPECT_EQ(engine()->state, 3);
        EXPECT_EQ(playLogic->fileName, c.playing);
        return;
    }
    EXPECT_EQ(engine()->state, 5);
    // The file is forgotten: Play does not hand it to the engine again.
    log->clear();
    playLogic->play();
    EXPECT_EQ(std::count(log->begin(), log->end(), "play"), 0);
    EXPECT_EQ(engine()->state, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnplayableTest,
    ::testing::Values(
        UnplayableCase{"openedErrors", "b.mp4", 0, 7, 0, 1, {"a.mp4", "c.mp4"}, "", ""},
        UnplayableCase{"openedEndsAtOnce", "b.mp4", 0, 6, 0, 1, {"a.mp4", "c.mp4"}, "", ""},
        // A short clip that played has a length: its end is an end, not a failure.
        UnplayableCase{"shortClipEnds", "a.mp4", 0, 6, 200, 0, abc, "b.mp4", "b.mp4"},
        UnplayableCase{"reachedByNext", "a.mp4", +1, 7, 0, 0, {"a.mp4", "c.mp4"}, "c.mp4", "c.mp4"},
        UnplayableCase{
            "reachedByPrevious", "c.mp4", -1, 6, 0, 0, {"a.mp4", "c.mp4"}, "a.mp4", "a.mp4"},
        UnplayableCase{"nextWraps", "b.mp4", +1, 7, 0, 0, {"a.mp4", "b.mp4"}, "a.mp4", "a.mp4"},
        UnplayableCase{
            "reachedByTheEnd", "a.mp4", 2, 6, 0, 0, {"a.mp4", "c.mp4"}, "c.mp4", "c.mp4"},
        // The end of a file never wraps, even past an unplayable last one.
        UnplayableCase{
            "lastReachedByTheEnd", "b.mp4", 2, 7, 0, 0, {"a.mp4", "b.mp4"}, "", "b.mp4"}),
    caseName);

TEST_F(PlayLogicTest, TimerKeepsEngineVolumeInLineWhilePlaying) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    playLogic->volume = 40;
    engine()->volume = 100;
    playLogic->timerProc();
    EXPECT_EQ(engine()->volume, 40);
    log->clear();
    playLogic->timerProc(); // nothing differs: the engine is not called
    EXPECT_TRUE(log->empty());
}

// Guards against a crash and against a tick that makes an engine or reaches the bar.
TEST_F(PlayLogicTest, TimerWithoutEngineDoesNothing) {
    playLogic->filePath = pathOf("a.mp4"); // remembered, but nothing was opened
    playLogic->timerProc();
    EXPECT_EQ(enginesMade, 0);
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(controls.calls.empty());
}

// A file without sound: the engine never takes a volume, so a tick must not keep trying.
TEST_F(PlayLogicTest, TimerLeavesAnEngineWithoutSoundAlone) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    playLogic->stop();
    engine()->soundOnPlay = false;
    playLogic->play();
    playLogic->volume = 40;
    playLogic->muted = true;
    log->clear();
    for (int tick = 0; tick < 3; ++tick)
        playLogic->timerProc();
    EXPECT_TRUE(log->empty()) << log->front();
}

struct StoppedChangeCase {
    const char* name;
    std::function<void(PlayLogic&)> change;
    bool muted;
    int volume;
};

using StoppedChangeTest = CaseTest<ControllerFixture, StoppedChangeCase>;

// After a stop the engine has no sound and takes nothing; what changed meanwhile must
// reach it as soon as the sound starts again, not a timer tick later.
TEST_P(StoppedChangeTest, ReachesTheSoundAsSoonAsItStarts) {
    const StoppedChangeCase& c = GetParam();
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    playLogic->stop();
    log->clear();
    c.change(*playLogic);
    EXPECT_TRUE(log->empty()) << "a stopped engine is not touched";

    engine()->soundOnPlay = false;
    playLogic->play();
    EXPECT_EQ(engine()->getVolume(), -1);
    engine()->sound = true; // the new media's sound starts
    // A few polls, far less than a timer tick; no tick runs here.
    EXPECT_TRUE(
        waitFor([&] { return engine()->muted == c.muted && engine()->volume == c.volume; }, 100, 1))
        << "muted " << engine()->muted << ", volume " << engine()->volume;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoppedChangeTest,
    ::testing::Values(StoppedChangeCase{"Mute", [](PlayLogic& p) { p.toggleMute(); }, true, 100},
                      StoppedChangeCase{"VolumeDown", [](PlayLogic& p) { p.stepVolume(-1); }, false,
                                        90}),
    caseName);

struct SeekCase {
    const char* name;
    int state;
    std::int64_t time, length;
    int direction;
    bool result;
    std::int64_t target; // -1: no seek
};

using SeekTest = CaseTest<PlayerFixture, SeekCase>;

TEST_P(SeekTest, StepsFiveSecondsWithinTheMedia) {
    const SeekCase& c = GetParam();
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->state = c.state;
    engine()->time = c.time;
    engine()->length = c.length;
    EXPECT_EQ(playLogic->seekStep(c.direction), c.result);
    if (c.target >= 0)
        EXPECT_EQ(engine()->time, c.target);
    else
        EXPECT_EQ(engine()->time, c.time);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SeekTest,
    ::testing::Values(SeekCase{"forward", 3, 10000, 60000, +1, true, 15000},
                      SeekCase{"forwardClampsToEnd", 3, 118000, 120000, +1, true, 120000},
                      SeekCase{"forwardExactlyToEnd", 3, 115000, 120000, +1, true, 120000},
                      SeekCase{"backward", 4, 10000, 60000, -1, true, 5000},
                      SeekCase{"backwardClampsToStart", 3, 3000, 60000, -1, true, 0},
                      SeekCase{"backwardAtFive", 3, 5000, 60000, -1, true, 0},
                      SeekCase{"stopped", 5, 10000, 60000, +1, false, -1},
                      SeekCase{"atStart", 3, 0, 60000, +1, false, -1}),
    caseName);

TEST_F(PlayLogicTest, SeekWithoutEngineFails) {
    EXPECT_FALSE(playLogic->seekStep(+1));
}

struct VolumeCase {
    const char* name;
    int volume;
    bool muted;
    int direction;
    int expectedVolume;
};

using VolumeTest = CaseTest<PlayerFixture, VolumeCase>;

TEST_P(VolumeTest, StepsByTenWithinRangeAndUnmutes) {
    const VolumeCase& c = GetParam();
    playLogic->volume = c.volume;
    playLogic->muted = c.muted;
    playLogic->stepVolume(c.direction);
    EXPECT_EQ(playLogic->volume, c.expectedVolume);
    EXPECT_FALSE(playLogic->muted);
}

INSTANTIATE_TEST_SUITE_P(Cases, VolumeTest,
                         ::testing::Values(VolumeCase{"up", 50, false, +1, 60},
                                           VolumeCase{"upClamps", 95, false, +1, 100},
                                           VolumeCase{"downClamps", 5, false, -1, 0},
                                           VolumeCase{"upWhileMuted", 70, true, +1, 10},
                                           VolumeCase{"downWhileMuted", 70, true, -1, 0}),
                         caseName);

TEST_F(PlayLogicTest, SetVolumeClampsUnmutesAndReachesOnlyAPlayingOrPausedEngine) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    const struct {
        int state, value, expectedVolume, expectedEngine;
    } cases[] = {{3, 150, 100, 100}, {4, -5, 0, 0}, {3, 35, 35, 35}, {5, 60, 60, 35}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        engine()->state = c.state;
        playLogic->muted = true;
        playLogic->setVolume(c.value);
        EXPECT_EQ(playLogic->volume, c.expectedVolume);
        EXPECT_FALSE(playLogic->muted);
        EXPECT_EQ(engine()->volume, c.expectedEngine);
    }
}

TEST_F(PlayLogicTest, MuteWhileStoppedWaitsForThePlay) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    playLogic->stop();
    log->clear();
    playLogic->toggleMute();
    EXPECT_TRUE(playLogic->muted);
    EXPECT_TRUE(log->empty()) << "a stopped engine is not touched";
    playLogic->play();
    EXPECT_TRUE(engine()->muted);
    playLogic->toggleMute();
    EXPECT_FALSE(engine()->muted) << "a playing engine follows at once";
}

TEST_F(PlayLogicTest, ApplyVolumeMutesByFlagOrByLevel) {
    makeFiles({"a.mp4"});
    // The libvlc kind keeps its level while muted.
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->volume = 80;
    playLogic->volume = 30;
    playLogic->muted = true;
    playLogic->applyVolume();
    EXPECT_TRUE(engine()->muted);
    EXPECT_EQ(engine()->volume, 80);
    playLogic->muted = false;
    playLogic->applyVolume();
    EXPECT_FALSE(engine()->muted);
    EXPECT_EQ(engine()->volume, 30);

    // Other engines are muted by a zero level.
    FakeEngine other(log, 3);
    MediaPlayer* kept = playLogic->mediaPlayer;
    playLogic->mediaPlayer = &other;
    other.volume = 55;
    playLogic->muted = true;
    playLogic->applyVolume();
    EXPECT_EQ(other.volume, 0);
    EXPECT_FALSE(other.muted);
    log->clear();
    playLogic->applyVolume();
    EXPECT_TRUE(log->empty()) << "already at zero";
    playLogic->mediaPlayer = kept;
}

TEST_F(PlayLogicTest, PlayReloadsTheRememberedFileOrOnlyStops) {
    playLogic->play(); // nothing remembered: no engine is made
    EXPECT_EQ(playLogic->mediaPlayer, nullptr);
    EXPECT_EQ(enginesMade, 0);

    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    // Without an engine, play makes one for the remembered file.
    delete playLogic->mediaPlayer;
    playLogic->mediaPlayer = nullptr;
    playLogic->play();
    ASSERT_NE(engine(), nullptr);
    EXPECT_EQ(engine()->state, 3);
    EXPECT_EQ(playLogic->fileName, "a.mp4");
}

TEST_F(PlayLogicTest, PlayAndPauseFollowTheEngineState) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = 2000;
    log->clear();
    playLogic->play(); // already playing
    EXPECT_TRUE(log->empty());
    playLogic->pause();
    EXPECT_EQ(engine()->state, 4);
    log->clear();
    playLogic->pause(); // paused: nothing
    EXPECT_TRUE(log->empty());
    playLogic->play();
    EXPECT_EQ(engine()->state, 3);
}

// The engine says "playing" for a moment before it gives up on a file it cannot read; a
// pause then would hold the broken file, paused, with no report. Until the engine knows a
// length or a position the pause is not taken.
TEST_F(PlayLogicTest, PauseWaitsUntilTheEngineKnowsWhatTheFileHolds) {
    makeFiles({"a.mp4"});
    const struct {
        const char* name;
        std::int64_t length, time;
        int after;
    } cases[] = {{"nothing known yet", 0, 0, statePlaying},
                 {"length known", 2000, 0, statePaused},
                 {"a position without a length", 0, 400, statePaused}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
        engine()->length = c.length;
        engine()->time = c.time;
        playLogic->pause();
        EXPECT_EQ(engine()->state, c.after);
    }
    // The broken file then ends as any unplayable one does: dropped and reported.
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    playLogic->pause();
    engine()->state = stateEnded;
    playLogic->timerProc();
    EXPECT_EQ(errorBoxes.size(), 1u);
    EXPECT_TRUE(playLogic->fileName.isEmpty());
}

// Commands given while a file starts are neither dropped nor taken by an engine that cannot
// take them yet: they run in their order once the file plays.
TEST_F(PlayLogicTest, CommandsGivenWhileTheFileStartsRunOnceItPlays) {
    makeFiles({"a.mp4", "b.mp4"});
    const struct {
        const char* name;
        std::function<void()> commands;
        int state;         // once the file plays
        std::int64_t time; // the engine's position then
    } cases[] = {
        {"pause", [] { playLogic->pause(); }, statePaused, 1000},
        {"the play key", [] { playLogic->togglePlay(); }, statePaused, 1000},
        {"the play key twice",
         [] {
             playLogic->togglePlay();
             playLogic->togglePlay();
         },
         statePlaying, 1000},
        {"pause, then play",
         [] {
             playLogic->pause();
             playLogic->play();
         },
         statePlaying, 1000},
        {"a step forward", [] { playLogic->seekStep(+1); }, statePlaying, 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
        engine()->state = stateOpening;
        engine()->length = 0;
        ASSERT_TRUE(playLogic->starting());
        c.commands();
        EXPECT_EQ(engine()->state, stateOpening) << "nothing reached the engine yet";

        engine()->state = statePlaying; // the engine says playing before it knows the file
        playLogic->onEngineEvent(eventPlaying);
        EXPECT_EQ(engine()->state, statePlaying);
        EXPECT_TRUE(playLogic->starting());

        engine()->length = 20'000;
        engine()->time = 1000;
        playLogic->onEngineEvent(eventTimeChanged);
        EXPECT_FALSE(playLogic->starting());
        EXPECT_EQ(engine()->state, c.state);
        EXPECT_EQ(engine()->time, c.time);
    }
}

TEST_F(PlayLogicTest, CommandsWaitingForAFileGoWithIt) {
    makeFiles({"a.mp4", "b.mp4"});
    // Another file opened, or the file stopped, before it played.
    for (const bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "another file" : "a stop");
        ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
        engine()->state = stateOpening;
        playLogic->pause();
        if (reopen) {
            ASSERT_TRUE(playLogic->openFile(pathOf("b.mp4")));
        } else {
            playLogic->stop();
            playLogic->play();
        }
        engine()->length = 20'000;
        playLogic->onEngineEvent(eventPlaying);
        EXPECT_EQ(engine()->state, statePlaying);
    }
    // A caller that sends commands faster than a file starts is held to a bound.
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->state = stateOpening;
    std::size_t taken = 0;
    for (std::size_t i = 0; i < 2 * PlayLogic::maxWaitingCommands; ++i)
        taken += playLogic->whenStarted([] {}) ? 1 : 0;
    EXPECT_EQ(taken, PlayLogic::maxWaitingCommands);
}

// The screen stays on while pictures play. A file that starts reports neither playing nor a
// picture for a moment; letting the screen go then would free the screen saver between two
// videos of a walk.
TEST_F(PlayLogicTest, TheScreenStaysOnFromOneVideoToTheNext) {
    makeFiles({"a.mp4", "b.mp4", "sound.mp4"});
    const auto opening = [this](const QString& name, bool video) {
        EXPECT_TRUE(playLogic->openFile(pathOf(name)));
        engine()->state = stateOpening;
        engine()->length = 0;
        engine()->video = false; // no track is listed before the file is read
        EXPECT_TRUE(playLogic->starting());
        return [this, video] {
            engine()->state = statePlaying;
            engine()->length = 20'000;
            engine()->video = video;
            playLogic->onEngineEvent(eventTimeChanged);
        };
    };
    EXPECT_FALSE(playLogic->keepsScreenOn()) << "nothing plays";
    const auto playsA = opening(QStringLiteral("a.mp4"), true);
    EXPECT_FALSE(playLogic->keepsScreenOn()) << "the first file has not shown a picture yet";
    playsA();
    EXPECT_TRUE(playLogic->keepsScreenOn());

    const auto playsB = opening(QStringLiteral("b.mp4"), true);
    EXPECT_TRUE(playLogic->keepsScreenOn()) << "let go while the next video starts";
    engine()->state = statePlaying; // said before the engine knows the file
    EXPECT_TRUE(playLogic->keepsScreenOn());
    playsB();
    EXPECT_TRUE(playLogic->keepsScreenOn());

    // Sound alone lets the screen go once it is known to be sound alone; so do a pause and a
    // stop, also of a file still starting.
    opening(QStringLiteral("sound.mp4"), false)();
    EXPECT_FALSE(playLogic->keepsScreenOn());
    opening(QStringLiteral("a.mp4"), true)();
    playLogic->pause();
    EXPECT_FALSE(playLogic->keepsScreenOn());
    playLogic->play();
    EXPECT_TRUE(playLogic->keepsScreenOn());
    opening(QStringLiteral("b.mp4"), true);
    playLogic->stop();
    EXPECT_FALSE(playLogic->keepsScreenOn());
}

TEST_F(PlayLogicTest, WaitsForAStuckEngineAreBounded) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = 2000;
    engine()->stuckPlaying = true;
    unsigned long slept = 0;
    platform::setSleepHook([&slept](unsigned long ms) { slept += ms; });
    playLogic->pause();
    const unsigned long pauseMs = std::exchange(slept, 0);
    playLogic->stop();
    const unsigned long stopMs = slept;
    EXPECT_GE(pauseMs, 4900u);
    EXPECT_LT(pauseMs, 6000u);
    EXPECT_GE(stopMs, 4900u);
    EXPECT_LT(stopMs, 6000u);
}

// An engine that leaves the playing state a few polls late is waited for: pause and stop
// return only once it no longer plays.
TEST_F(PlayLogicTest, PauseAndStopWaitForAnEngineThatLeavesPlayingLate) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = 2000;
    unsigned long slept = 0;
    platform::setSleepHook([&slept](unsigned long ms) { slept += ms; });
    engine()->lateChecks = 3;
    for (const auto& [what, command] :
         {std::pair<const char*, void (PlayLogic::*)()>{"pause", &PlayLogic::pause},
          {"stop", &PlayLogic::stop}}) {
        SCOPED_TRACE(what);
        engine()->state = 3;
        slept = 0;
        (playLogic->*command)();
        EXPECT_EQ(engine()->lateLeft, 0) << "returned while the engine still played";
        EXPECT_EQ(slept, 300u);
    }
}

TEST_F(PlayLogicTest, MediaKindComesFromTheTextAfterTheLastDot) {
    const struct {
        const char* path;
        int kind;
    } cases[] = {{"/a/clip.mp4", 1}, {"/a/movie.SWF", 2}, {"/a/anim.fla", 2}, {"/a/x.swfx", 1},
                 {"/a/noext", 1},    {"/a/trailing.", 1}, {"/a.swf/clip", 1}};
    for (const auto& c : cases)
        EXPECT_EQ(PlayLogic::mediaKindOf(QString::fromUtf8(c.path)), c.kind) << c.path;
}

// Engine events come from libvlc's threads; they must act only on the GUI thread.
TEST_F(PlayLogicTest, EngineEventsRunOnTheGuiThreadInOrder) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    video.showRenderWindow(false);
    engine()->volume = 100;
    playLogic->volume = 20;

    std::thread([] { PlayLogic::handleProc(eventPlaying); }).join();
    EXPECT_FALSE(video.visible) << "nothing happens on the calling thread";
    EXPECT_EQ(engine()->volume, 100);

    processEvents();
    EXPECT_TRUE(video.visible);
    EXPECT_EQ(engine()->volume, 20);
}

TEST_F(PlayLogicTest, TimeEventsShowVideoOnceATrackIsReportedButNeverHideIt) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->video = false;
    video.showRenderWindow(false);
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_FALSE(video.visible);
    engine()->video = true;
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_TRUE(video.visible);
    engine()->video = false;
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_TRUE(video.visible);
}

TEST_F(PlayLogicTest, EventsAfterTeardownAreDropped) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    PlayLogic::handleProc(eventPlaying);
    PlayLogic::handleProc(eventTimeChanged);
    delete playLogic;
    playLogic = nullptr;
    log->clear();
    controls.calls.clear();
    // Guards against a crash and against the events reaching the released engine or the
    // bar the released controller was connected to.
    processEvents();
    EXPECT_TRUE(log->empty());
    EXPECT_TRUE(controls.calls.empty());
}

TEST_F(PlayLogicTest, DiagnosticLinesGoToTheDebugLog) {
    static QStringList lines;
    lines.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("corvilo.debug=true"));
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& m) {
            if (QByteArray(context.category) == "corvilo")
                lines << m;
        });
    makeFiles({"a.mp4", "b.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    for (int type : {eventPlaying, eventPaused, eventStopped, eventTimeChanged, eventEndReached})
        playLogic->onEngineEvent(type);
    engine()->length = 2000;
    engine()->state = 6;
    playLogic->timerProc();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_EQ(lines,
              QStringList(
                  {"handleProc: libvlc_MediaPlayerPlaying", "handleProc: libvlc_MediaPlayerPaused",
                   "handleProc: libvlc_MediaPlayerStopped", "Playlogic: timerProc: Ended"}));
}

} // namespace

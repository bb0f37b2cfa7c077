#include "PlayerFixture.h"
#include "Waiting.h"

#include "platform/AppGlobals.h"
#include "playback/FrameStepper.h"
#include "playback/PlayLogic.h"

#include <algorithm>

namespace {

TEST(FrameStepperTest, StepsLandOneFrameOnAndStopAtTheEnds) {
    const FrameRate pal{25, 1};
    const FrameRate ntsc{30000, 1001};
    const struct {
        std::int64_t now;
        int direction;
        FrameRate rate;
        std::int64_t length;
        std::optional<std::int64_t> lands;
    } rows[] = {
        // A time read after a pause lies inside frame 16 (640, 680].
        {651, +1, pal, 3000, 681},
        {651, -1, pal, 3000, 601},
        // A frame's own start still shows the frame before it.
        {680, +1, pal, 3000, 681},
        {681, +1, pal, 3000, 721},
        {681, -1, pal, 3000, 641},
        {41, -1, pal, 3000, 0},
        {40, -1, pal, 3000, std::nullopt},
        {0, -1, pal, 3000, std::nullopt},
        {2961, +1, pal, 3000, std::nullopt},
        {2950, +1, pal, 3000, 2961},
        {0, +1, pal, 0, 41}, // a length not known yet stops nothing
        // 33.37 ms frames: 1 ms past each start, never on it.
        {0, +1, ntsc, 10000, 34},
        {34, +1, ntsc, 10000, 67},
        {67, -1, ntsc, 10000, 34},
        // Without a steady rate, 25 frames a second.
        {651, -1, FrameRate{}, 3000, 601},
        {651, +1, FrameRate{0, 1}, 3000, 681},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FrameStepper::target(row.now, row.direction, row.rate, row.length), row.lands)
            << row.now << " ms, " << row.direction << ", " << row.rate.num << "/" << row.rate.den;
}

TEST(FrameStepperTest, EveryFramesStepTimeShowsThatFrame) {
    for (const FrameRate rate :
         {FrameRate{24, 1}, FrameRate{25, 1}, FrameRate{24000, 1001}, FrameRate{30000, 1001},
          FrameRate{60, 1}, FrameRate{120, 1}, FrameRate{1, 2}})
        for (std::int64_t frame = 0; frame < 5000; ++frame)
            ASSERT_EQ(FrameStepper::frameAt(FrameStepper::timeOfFrame(frame, rate), rate), frame)
                << rate.num << "/" << rate.den;
}

using FrameStepControllerTest = ControllerFixture;

std::vector<std::string> seeksIn(const FakeEngine::Log& log) {
    std::vector<std::string> seeks;
    std::copy_if(log.begin(), log.end(), std::back_inserter(seeks),
                 [](const std::string& call) { return call.rfind("setTime", 0) == 0; });
    return seeks;
}

TEST_F(FrameStepControllerTest, AStepPausesThenSeeksAFrameAndTheTimeFollows) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = 3000;
    engine()->time = 651;
    log->clear();
    controls.calls.clear();
    playLogic->stepFrame(+1);
    EXPECT_EQ(engine()->state, statePaused);
    EXPECT_EQ(*log, FakeEngine::Log({"pause", "setTime 681"}));
    EXPECT_NE(std::find(controls.calls.begin(), controls.calls.end(), "updateTime"),
              controls.calls.end());
    playLogic->stepFrame(-1);
    playLogic->stepFrame(-1);
    EXPECT_EQ(seeksIn(*log), FakeEngine::Log({"setTime 681", "setTime 641", "setTime 601"}));
    EXPECT_TRUE(engine()->shownTexts.isEmpty()) << "the picture itself is the news";

    // Sound alone has no frames.
    engine()->video = false;
    log->clear();
    playLogic->stepFrame(+1);
    EXPECT_TRUE(log->empty());
}

TEST_F(FrameStepControllerTest, AfterAPauseStepsGoOneFrameFromThePictureShown) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = 3000;
    for (const int direction : {+1, -1}) {
        SCOPED_TRACE(direction);
        // Paused on frame 30, (1200, 1240], while the engine's time still reads 900.
        engine()->state = statePlaying;
        playLogic->onEngineEvent(eventPlaying);
        engine()->state = statePaused;
        engine()->time = 900;
        engine()->shown = 1217;
        log->clear();
        playLogic->onEngineEvent(eventPaused);
        // The engine is sent to the picture it shows; the time read names it from then on.
        EXPECT_EQ(seeksIn(*log), FakeEngine::Log({"setTime 1201"}));
        playLogic->stepFrame(direction);
        playLogic->stepFrame(direction);
        EXPECT_EQ(seeksIn(*log),
                  direction > 0
                      ? FakeEngine::Log({"setTime 1201", "setTime 1241", "setTime 1281"})
                      : FakeEngine::Log({"setTime 1201", "setTime 1161", "setTime 1121"}));
    }

    // A step while playing pauses; the pause that follows leaves the step's picture alone.
    engine()->state = statePlaying;
    playLogic->onEngineEvent(eventPlaying);
    engine()->time = 1500;
    engine()->shown = 1630;
    log->clear();
    playLogic->stepFrame(+1);
    playLogic->onEngineEvent(eventPaused);
    EXPECT_EQ(seeksIn(*log), FakeEngine::Log({"setTime 1641"}));
}

TEST_F(FrameStepControllerTest, AHeldKeyKeepsOneStepWaitingWhileOneIsOnItsWay) {
    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->length = 3000;
    engine()->time = 1001;
    engine()->seeksArriveLate = true;
    log->clear();
    for (int i = 0; i < 6; ++i)
        playLogic->stepFrame(i < 5 ? +1 : -1); // the last one asked for is the one kept
    processEvents();
    EXPECT_EQ(seeksIn(*log), FakeEngine::Log({"setTime 1041"}));
    engine()->arrive();
    ASSERT_TRUE(waitFor([&] { return seeksIn(*log).size() == 2; }, 2000, 5));
    EXPECT_EQ(seeksIn(*log).back(), "setTime 1001");
    engine()->arrive();
    EXPECT_TRUE(holdsFor([&] { return seeksIn(*log).size() == 2; }, 200, 20));

    // An engine that never reads the time holds the steps up for a second at most.
    playLogic->stepFrame(+1);
    ASSERT_EQ(seeksIn(*log).size(), 3u);
    playLogic->stepFrame(+1);
    EXPECT_EQ(seeksIn(*log).size(), 3u);
    ASSERT_TRUE(waitFor([&] { return seeksIn(*log).size() == 4; },
                        FrameStepper::arrivalLimitMs + 1000, 20));
    // It goes on from the step still on its way, not from the time the engine still reads.
    EXPECT_EQ(seeksIn(*log).back(), "setTime 1081");
    playLogic->stepFrame(-1);
    ASSERT_TRUE(waitFor([&] { return seeksIn(*log).size() == 5; },
                        FrameStepper::arrivalLimitMs + 1000, 20));
    EXPECT_EQ(seeksIn(*log).back(), "setTime 1041");
}

} // namespace

#include "playback/VideoTrack.h"

#include "NamedCases.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namedcases::PrintTo;

struct PickCase {
    const char* name;
    std::vector<EngineVideoTrack> engine;
    int playing;
    std::vector<VideoStreamFacts> read;
    std::optional<int> pickedId; // none: no track
    PictureShape shape;
    int matrix;
};

class VideoTrackPickTest : public testing::TestWithParam<PickCase> {};

TEST_P(VideoTrackPickTest, PicksThePlayingTrackWithWhatTheFileSays) {
    const PickCase& c = GetParam();
    const std::optional<VideoTrackFacts> facts = pickVideoTrack(c.engine, c.playing, c.read);
    ASSERT_EQ(facts.has_value(), c.pickedId.has_value());
    if (!facts)
        return;
    EXPECT_EQ(facts->id, *c.pickedId);
    EXPECT_EQ(facts->shape, c.shape);
    EXPECT_EQ(facts->colour.matrix, c.matrix);
}

// Two engine tracks, 320 x 320 and 1280 x 720, numbered 0 and 1 by their place among the
// file's tracks (the file's own numbers are 1 and 2); the file marks the second to play.
const EngineVideoTrack square{0, {320, 320}, 0, 0, 0, {}};
const EngineVideoTrack wide{1, {1280, 720}, 0, 0, 0, {}};
const VideoStreamFacts squareRead{0, 1, {320, 320}, 0, 0, {}, false};
const VideoStreamFacts wideRead{1, 2, {1280, 720}, 0, 0, {1, 1, 1, false}, true};

INSTANTIATE_TEST_SUITE_P(
    Cases, VideoTrackPickTest,
    testing::Values(
        PickCase{
            "ThePlayingOne", {square, wide}, 1, {squareRead, wideRead}, 1, {1280, 720, 1, 1}, 1},
        // Before the engine says, the one the file marks to play, not the first.
        PickCase{"BeforeTheEngineSaysTheMarkedOne",
                 {square, wide},
                 -1,
                 {squareRead, wideRead},
                 1,
                 {1280, 720, 1, 1},
                 1},
        PickCase{"BeforeTheFileIsReadTheFirst", {square, wide}, -1, {}, 0, {320, 320, 1, 1}, 2},
        PickCase{"NotListedYet", {square, wide}, 7, {squareRead, wideRead}, std::nullopt, {}, 2},
        PickCase{"NoVideo", {}, -1, {}, std::nullopt, {}, 2},
        // The engine lists one of the file's two video tracks (say the other's codec is
        // unknown to it): matched by the track's place among all the file's tracks, which is
        // the engine's number, not by its place among the video tracks.
        PickCase{"EngineListsFewer", {wide}, 1, {squareRead, wideRead}, 1, {1280, 720, 1, 1}, 1},
        // The sample aspect: the file's (its own or its stream's) before the engine's; the
        // engine's where the file says none; square where neither does.
        PickCase{"StreamAspect",
                 {{0, {720, 576}, 1, 1, 0, {}}},
                 0,
                 {{0, 1, {720, 576}, 64, 45, {}, true}},
                 0,
                 {720, 576, 64, 45},
                 2},
        PickCase{"EngineAspect",
                 {{0, {720, 576}, 16, 15, 0, {}}},
                 0,
                 {{0, 1, {720, 576}, 0, 0, {}, true}},
                 0,
                 {720, 576, 16, 15},
                 2},
        PickCase{"NoAspect", {{0, {720, 576}, 0, 0, 0, {}}}, 0, {}, 0, {720, 576, 1, 1}, 2}),
    caseName);

} // namespace

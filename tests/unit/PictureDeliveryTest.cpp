#include "playback/PictureDelivery.h"

#include "NamedCases.h"
#include "Waiting.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;
using Reopen = PictureDelivery::Reopen;

struct SizeCase {
    const char* name;
    PictureShape picture;
    QSize window;
    bool overlays;
    QSize expected;
};

class PictureDeliverySizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(PictureDeliverySizeTest, PlaceOnlyWhileSomethingIsDrawnOverAPictureShownLarger) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(PictureDelivery::sizeFor(c.picture, c.window, c.overlays), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, PictureDeliverySizeTest,
    testing::Values(SizeCase{"NothingOver", {640, 360}, {1920, 1080}, false, {640, 360}},
                    SizeCase{"SubtitlesFullScreen", {640, 360}, {1920, 1080}, true, {1920, 1080}},
                    // The place, even-sided, not the window.
                    SizeCase{"SubtitlesBesideBars", {640, 360}, {1920, 1020}, true, {1814, 1020}},
                    // Shown smaller: the sink scales down as without subtitles.
                    SizeCase{
                        "SubtitlesOnLargerVideo", {1920, 1080}, {960, 540}, true, {1920, 1080}},
                    SizeCase{"SubtitlesAtOwnSize", {640, 360}, {640, 360}, true, {640, 360}},
                    // Wider on screen than stored: its width grows, the place has square samples.
                    SizeCase{"Anamorphic", {720, 576, 64, 45}, {1024, 576}, true, {1024, 576}},
                    SizeCase{"NoWindow", {640, 360}, {}, true, {640, 360}}),
    caseName);

// A delivery whose reopens are counted and answered as the test says, with the display
// opened at the start for a 640 x 360 picture.
struct Delivery {
    PictureDelivery delivery;
    int reopens = 0;
    Reopen answer = Reopen::done;
    static constexpr PictureShape picture{640, 360, 1, 1};

    Delivery(QSize window, bool overlays) {
        delivery.reopen = [this] {
            ++reopens;
            return answer;
        };
        delivery.setWindow(window);
        delivery.setOverlays(overlays);
        delivery.ask(picture);
    }
    // Events run for longer than the settle time.
    void settle() {
        QElapsedTimer clock;
        clock.start();
        waitFor([&] { return clock.elapsed() > PictureDelivery::settleMs * 2; },
                PictureDelivery::settleMs * 4, 20);
    }
    bool waitForReopen(int count) {
        return waitFor([&] { return reopens >= count; }, PictureDelivery::settleMs * 10, 20);
    }
};

// A resize in steps reopens the engine's display once, after its last step; the size asked
// then is the last; nothing more is asked for until the size wanted changes again.
TEST(PictureDeliveryTest, AResizeReopensOnceAtItsEnd) {
    Delivery d({672, 378}, true);
    for (int width = 700; width <= 1200; width += 50) {
        d.delivery.setWindow({width, width * 9 / 16});
        EXPECT_FALSE(waitFor([&] { return d.reopens > 0; }, PictureDelivery::settleMs / 3, 10))
            << "while the window still changes size, at " << width;
    }
    ASSERT_TRUE(d.waitForReopen(1));
    // Whatever comes while the engine reopens is taken when its display opens.
    d.delivery.setWindow({1920, 1080});
    d.settle();
    EXPECT_EQ(d.reopens, 1);
    EXPECT_EQ(d.delivery.ask(Delivery::picture), QSize(1920, 1080));
    d.settle();
    EXPECT_EQ(d.reopens, 1);
}

// Subtitles on and off: the pictures come at the place and back at the video's size, each a
// reopen. Without subtitles a resize reopens nothing: the sink alone scales the pictures.
TEST(PictureDeliveryTest, SubtitlesOnAndOffReopenAndNothingElseDoes) {
    Delivery d({1920, 1080}, false);
    d.delivery.setWindow({1280, 720});
    d.settle();
    EXPECT_EQ(d.reopens, 0);
    d.delivery.setOverlays(true);
    ASSERT_TRUE(d.waitForReopen(1));
    EXPECT_EQ(d.delivery.ask(Delivery::picture), QSize(1280, 720));
    d.delivery.setOverlays(false);
    ASSERT_TRUE(d.waitForReopen(2));
    EXPECT_EQ(d.delivery.ask(Delivery::picture), QSize(640, 360));
    // On and off again before the window settles: nothing to change.
    d.delivery.setOverlays(true);
    d.delivery.setOverlays(false);
    d.settle();
    EXPECT_EQ(d.reopens, 2);
}

// A reopen the engine puts off until the file plays waits for that, without asking again
// meanwhile; one put off for a while is asked again after the settle time.
TEST(PictureDeliveryTest, PutOffReopensComeBack) {
    Delivery d({640, 360}, true);
    d.answer = Reopen::whenPlaying;
    d.delivery.setWindow({1920, 1080});
    ASSERT_TRUE(d.waitForReopen(1));
    d.settle();
    EXPECT_EQ(d.reopens, 1);
    d.answer = Reopen::later;
    d.delivery.playing();
    ASSERT_TRUE(d.waitForReopen(3)); // taken up again, put off, asked once more
    d.answer = Reopen::done;
    ASSERT_TRUE(d.waitForReopen(4));
    EXPECT_EQ(d.delivery.ask(Delivery::picture), QSize(1920, 1080));
    // Another file: nothing asked for until its display opens.
    d.delivery.forget();
    d.delivery.setOverlays(true);
    d.delivery.setWindow({1280, 720});
    d.settle();
    EXPECT_EQ(d.reopens, 4);
}

} // namespace

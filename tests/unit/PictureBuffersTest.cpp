#include "playback/PictureBuffers.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A small 4:2:0 picture: 64-byte rows, 4 luma rows and 2 of each chroma.
constexpr unsigned pitches[3] = {64, 64, 64};
constexpr unsigned lines[3] = {4, 2, 2};

struct Taken {
    int index = -1;
    std::uint8_t* planes[3] = {};
};

Taken take(PictureBuffers& buffers) {
    Taken t;
    t.index = buffers.take(t.planes);
    return t;
}

void paint(const Taken& t, std::uint8_t value) {
    for (int p = 0; p < 3; ++p)
        std::memset(t.planes[p], value, std::size_t(pitches[p]) * lines[p]);
}

TEST(PictureBuffersTest, HandsOutFreeBuffersLowestFirstAndNoneWhenAllAreTaken) {
    PictureBuffers buffers;
    ASSERT_TRUE(buffers.reset(2, pitches, lines));
    const Taken a = take(buffers);
    const Taken b = take(buffers);
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(b.index, 1);
    EXPECT_NE(a.planes[0], b.planes[0]);
    EXPECT_EQ(take(buffers).index, -1);
    buffers.giveBack(a.index);
    // Given back, the first is the one taken again: the engine keeps one buffer busy.
    EXPECT_EQ(take(buffers).index, 0);
    // Mapped memory reads as zero before anything is written.
    EXPECT_EQ(b.planes[2][0], 0);
}

// The engine shows a paused picture again by copying it anew, into the same buffer or
// another: only a picture that differs somewhere is new.
TEST(PictureBuffersTest, APictureShownAgainIsKnownWhereverItIsCopied) {
    PictureBuffers buffers;
    ASSERT_TRUE(buffers.reset(3, pitches, lines));
    const Taken first = take(buffers);
    paint(first, 100);
    EXPECT_FALSE(buffers.showAndCompare(first.index)) << "the first picture is new";
    EXPECT_TRUE(buffers.showAndCompare(first.index)) << "the same buffer again";

    const Taken copy = take(buffers);
    paint(copy, 100);
    EXPECT_TRUE(buffers.showAndCompare(copy.index)) << "a copy in another buffer";

    // One byte changed anywhere, the last of the last plane too, makes a new picture, even
    // written into the buffer shown last.
    for (int p = 0; p < 3; ++p)
        for (const std::size_t at : {std::size_t(0), std::size_t(pitches[p]) * lines[p] - 1}) {
            paint(copy, 100);
            buffers.showAndCompare(copy.index);
            copy.planes[p][at] = 101;
            EXPECT_FALSE(buffers.showAndCompare(copy.index)) << "plane " << p << " byte " << at;
        }

    paint(copy, 100);
    buffers.showAndCompare(copy.index);
    buffers.forgetShown();
    EXPECT_FALSE(buffers.showAndCompare(copy.index)) << "forgotten, the picture is new again";

    // Shown without a look (playing), a picture is new and the next cannot match it; the one
    // after that, looked at, matches again.
    EXPECT_FALSE(buffers.showAndCompare(copy.index, false));
    EXPECT_FALSE(buffers.showAndCompare(copy.index));
    EXPECT_TRUE(buffers.showAndCompare(copy.index));
}

// Planes whose length is no whole number of words, and planes that trade places.
TEST(PictureBuffersTest, FingerprintsTellTheLastBytesAndThePlanesOrder) {
    std::uint8_t y[64] = {}, u[37] = {}, v[37] = {};
    const std::size_t bytes[3] = {64, 37, 37};
    const std::uint8_t* const blank[3] = {y, u, v};
    const std::uint64_t before = PictureBuffers::fingerprint(blank, bytes);
    u[36] = 1;
    EXPECT_NE(PictureBuffers::fingerprint(blank, bytes), before);
    const std::uint8_t* const one[3] = {y, u, v};
    const std::uint8_t* const other[3] = {y, v, u};
    EXPECT_NE(PictureBuffers::fingerprint(one, bytes), PictureBuffers::fingerprint(other, bytes));
    EXPECT_EQ(PictureBuffers::fingerprint(one, bytes), PictureBuffers::fingerprint(one, bytes));
}

} // namespace

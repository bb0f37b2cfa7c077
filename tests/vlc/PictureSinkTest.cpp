#include "playback/PictureSink.h"
#include "Files.h"
#include "NamedCases.h"
#include "Waiting.h"
#include "playback/VlcPlayer.h"

#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include <vlc/vlc.h>
#include <xcb/xcb.h>

namespace {

using namedcases::PrintTo;

constexpr int startMs = 5000;

enum class Colour { red, green, blue, white };

// Pure red, green, blue or white, within a few levels of what the encoder's rounding leaves:
// the wrong matrix turns red's green up by 24, the wrong range white down to 235.
Colour colourOf(QRgb p) {
    const auto near = [](int channel, int level) { return std::abs(channel - level) <= 16; };
    const int r = qRed(p), g = qGreen(p), b = qBlue(p);
    if (near(r, 255) && near(g, 255) && near(b, 255))
        return Colour::white;
    if (near(r, 255) && near(g, 0) && near(b, 0))
        return Colour::red;
    if (near(r, 0) && near(g, 255) && near(b, 0))
        return Colour::green;
    if (near(r, 0) && near(g, 0) && near(b, 255))
        return Colour::blue;
    ADD_FAILURE() << "no clear colour: " << r << "," << g << "," << b;
    return Colour::white;
}

// What the screen shows of the window.
QImage screenOf(const QWidget& window) {
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), window.width(), window.height())
        .toImage();
}

// The picture thread's engine, its pictures taken by the sink, on a window of the test display.
class PictureSinkTest : public testing::Test {
protected:
    void SetUp() override {
        window.resize(320, 240);
        window.show();
        ASSERT_TRUE(waitFor([this] { return window.windowHandle()->isExposed(); }, startMs));
        engine.output = platform::VideoOutput::pictureSink;
        engine.sinkSharesMemory = sharesMemory();
        ASSERT_TRUE(engine.initialize(nullptr));
        ASSERT_NE(engine.sink, nullptr);
        // The test display is local: it shares memory unless told not to.
        ASSERT_EQ(engine.sink->sharesMemory(), sharesMemory());
        engine.setWindow(&window);
    }

    virtual bool sharesMemory() const { return true; }
    PictureSink& sink() { return *engine.sink; }

    // Plays the clip, pauses it at once and waits for its picture.
    void pausedOn(const QString& clip) {
        ASSERT_TRUE(engine.openMedia(clipPath(clip)));
        engine.play();
        ASSERT_TRUE(waitFor([this] { return !sink().shownImage().isNull(); }, startMs))
            << clip.toStdString();
        engine.pause();
        ASSERT_TRUE(waitFor([this] { return engine.getState() == statePaused; }, startMs));
    }

    QWidget window;
    VlcPlayer engine;
};

struct PictureCase {
    const char* name;
    const char* clip;
    QSize shown; // in the 320 x 240 window
    // The quarters from the top left, across then down, as they must appear.
    Colour quarters[4];
};

class PictureSinkPixelsTest : public PictureSinkTest,
                              public testing::WithParamInterface<PictureCase> {};

// The clips show four coloured quarters: where each lands shows the picture's turn, aspect
// and place.
TEST_P(PictureSinkPixelsTest, ShowsThePictureUprightWithItsAspect) {
    const PictureCase& c = GetParam();
    pausedOn(QString::fromLatin1(c.clip));
    const QImage image = sink().shownImage();
    EXPECT_EQ(image.size(), c.shown);
    const QRect at = sink().pictureRect();
    EXPECT_EQ(at.size(), c.shown);
    EXPECT_EQ(at.center(), window.rect().center()) << "centred";
    const int w = image.width(), h = image.height();
    const QPoint points[4] = {
        {w / 4, h / 4}, {w * 3 / 4, h / 4}, {w / 4, h * 3 / 4}, {w * 3 / 4, h * 3 / 4}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colourOf(image.pixel(points[i])), c.quarters[i]) << "quarter " << i;
}

using enum Colour;
INSTANTIATE_TEST_SUITE_P(
    Clips, PictureSinkPixelsTest,
    testing::Values(
        PictureCase{"Plain", "picture/quarters.mp4", {320, 240}, {red, green, blue, white}},
        // Turned a quarter counterclockwise (ffprobe's rotation=90): the right column comes to
        // the top. Then half a turn, and three quarters.
        PictureCase{"Turned90", "picture/turned90.mp4", {180, 240}, {green, white, red, blue}},
        PictureCase{"Turned180", "picture/turned180.mp4", {320, 240}, {white, blue, green, red}},
        PictureCase{"Turned270", "picture/turned270.mp4", {180, 240}, {blue, red, white, green}},
        // 720 x 576 with wide samples shows at 16:9.
        PictureCase{"Anamorphic", "picture/anamorphic.mp4", {320, 180}, {red, green, blue, white}},
        // 161 x 121 in 4:4:4; the fitted width is made even.
        PictureCase{"OddSize", "picture/odd.mp4", {320, 240}, {red, green, blue, white}},
        PictureCase{"TenBit", "picture/deep.mp4", {320, 240}, {red, green, blue, white}},
        // The track that plays (1280 x 720), not the file's first (320 x 320, not to play).
        PictureCase{
            "SecondTrack", "picture/second-track.mp4", {320, 180}, {red, green, blue, white}},
        // 720 x 576 with wide samples said only in the stream: 16:9 too.
        PictureCase{
            "StreamAspect", "picture/stream-aspect.mp4", {320, 180}, {red, green, blue, white}}),
    caseName);

struct ColourCase {
    std::string name;
    std::string clip; // beside it, FFmpeg's rendering of its frames (NAME.png)
};

class PictureSinkColourTest : public PictureSinkTest,
                              public testing::WithParamInterface<ColourCase> {};

// Each file's colours as FFmpeg renders the same frame, which follows the file's matrix and
// range: within 3 levels on the bars' flat parts. A wrong matrix is off by tens of levels on
// the coloured bars, a wrong range by up to 18 on the grey and black ones.
TEST_P(PictureSinkColourTest, ShowsTheFilesColours) {
    const QString clip = QString::fromStdString(GetParam().clip);
    const QImage reference = QImage(clipPath(clip.chopped(4) + QStringLiteral(".png")))
                                 .convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull());
    // At its own size: the scaler converts, and scales nothing.
    window.resize(reference.size());
    ASSERT_TRUE(waitFor([&] { return window.size() == reference.size(); }, startMs));
    pausedOn(clip);
    QImage shown;
    ASSERT_TRUE(waitFor(
        [&] {
            shown = sink().shownImage();
            return shown.size() == reference.size();
        },
        startMs))
        << shown.width() << "x" << shown.height();
    int compared = 0, worst = 0;
    QPoint worstAt;
    for (int y = 4; y < reference.height() - 4; y += 6)
        for (int x = 4; x < reference.width() - 4; x += 6) {
            // Flat: the same colour all around, away from the bars' edges.
            const QRgb p = reference.pixel(x, y);
            bool flat = true;
            for (int dy = -3; dy <= 3 && flat; ++dy)
                for (int dx = -3; dx <= 3 && flat; ++dx)
                    flat = reference.pixel(x + dx, y + dy) == p;
            if (!flat)
                continue;
            const QRgb s = shown.pixel(x, y);
            const int off = std::max({std::abs(qRed(s) - qRed(p)), std::abs(qGreen(s) - qGreen(p)),
                                      std::abs(qBlue(s) - qBlue(p))});
            if (off > worst) {
                worst = off;
                worstAt = QPoint(x, y);
            }
            ++compared;
        }
    EXPECT_GT(compared, 100);
    EXPECT_LE(worst, 3) << "at " << worstAt.x() << "," << worstAt.y() << ": shown " << std::hex
                        << shown.pixel(worstAt) << ", FFmpeg " << reference.pixel(worstAt);
}

// Matrix by range by a height below and above 576 lines, in H.264 and HEVC.
std::vector<ColourCase> colourCases() {
    std::vector<ColourCase> cases;
    for (const char* codec : {"h264", "hevc"})
        for (const char* matrix : {"601", "709", "2020"})
            for (const char* range : {"tv", "pc"})
                for (const char* height : {"480", "720"}) {
                    const std::string stem =
                        std::string(codec) + "-" + matrix + "-" + range + "-" + height;
                    std::string name = stem;
                    std::replace(name.begin(), name.end(), '-', '_');
                    cases.push_back({name, "colour/" + stem + ".mp4"});
                }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Clips, PictureSinkColourTest, testing::ValuesIn(colourCases()), caseName);

// Both ways to the screen: shared memory, and the GUI thread where there is none.
class PictureSinkPathTest : public PictureSinkTest, public testing::WithParamInterface<bool> {
protected:
    bool sharesMemory() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Paths, PictureSinkPathTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("SharedMemory")
                                               : std::string("GuiThread");
                         });

// A paused picture, which the engine shows again every 80 ms, is compared, not converted; a
// resize converts it once to the new size, and the screen shows it there with black bars
// beside it: nothing of the picture stays where it was before.
TEST_P(PictureSinkPathTest, PausedPictureIsConvertedOnlyForANewSize) {
    pausedOn(QStringLiteral("picture/quarters.mp4"));
    // The picture shown when the pause took hold may still be the one before it.
    ASSERT_TRUE(waitFor([this] { return sink().repeats() >= 2; }, startMs));
    const int converted = sink().conversions();
    const int repeats = sink().repeats();
    ASSERT_TRUE(waitFor([&] { return sink().repeats() >= repeats + 8; }, startMs));
    EXPECT_EQ(sink().conversions(), converted);

    window.resize(400, 200);
    ASSERT_TRUE(waitFor([this] { return sink().shownImage().size() == QSize(268, 200); }, startMs))
        << "shown at " << sink().shownImage().width() << "x" << sink().shownImage().height();
    EXPECT_EQ(sink().conversions(), converted + 1);
    const int after = sink().repeats();
    ASSERT_TRUE(waitFor([&] { return sink().repeats() >= after + 4; }, startMs));
    EXPECT_EQ(sink().conversions(), converted + 1);

    // The picture at x 66 to 334; the bars are 66 pixels wide.
    const auto black = [](QRgb p) { return qRed(p) < 30 && qGreen(p) < 30 && qBlue(p) < 30; };
    QImage seen;
    EXPECT_TRUE(waitFor(
        [&] {
            seen = screenOf(window);
            for (const int y : {20, 100, 180})
                if (!black(seen.pixel(30, y)) || !black(seen.pixel(370, y)))
                    return false;
            return colourOf(seen.pixel(130, 50)) == Colour::red &&
                   colourOf(seen.pixel(270, 150)) == Colour::white;
        },
        startMs));
    if (const QString dir = qEnvironmentVariable("CORVILO_TEST_SHOTS"); !dir.isEmpty())
        seen.save(dir +
                  QStringLiteral("/resized-%1.png")
                      .arg(sharesMemory() ? QStringLiteral("shared") : QStringLiteral("gui")));
}

// The subtitle (blended by the engine into the picture it hands over) and the track note
// (drawn by the sink) both reach the screen: white letters on the blue clip, the note at the
// top left and the subtitle low in the picture.
TEST_P(PictureSinkPathTest, SubtitleAndNoteReachTheScreen) {
    ASSERT_TRUE(engine.openMedia(clipPath(QStringLiteral("tracks/a.mp4"))));
    engine.play();
    ASSERT_TRUE(waitFor([this] { return engine.subtitleTracks().size() == 1; }, startMs));
    ASSERT_TRUE(engine.setSubtitleTrack(engine.subtitleTracks()[0].id));
    const auto whiteIn = [](const QImage& shot, const QRect& area) {
        int white = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb p = shot.pixel(x, y);
                white += qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200;
            }
        return white;
    };
    const auto shot = [this] { return screenOf(window); };
    const QRect noteArea(0, 0, 200, 50);
    const QRect subtitleArea(0, 160, 320, 80);
    ASSERT_TRUE(waitFor([&] { return whiteIn(shot(), subtitleArea) > 20; }, startMs))
        << "no subtitle: " << whiteIn(shot(), subtitleArea);
    EXPECT_EQ(whiteIn(shot(), noteArea), 0);

    engine.showText(QStringLiteral("Sound: English"));
    EXPECT_EQ(sink().noteText(), QStringLiteral("Sound: English"));
    QImage seen;
    EXPECT_TRUE(waitFor(
        [&] {
            seen = shot();
            return whiteIn(seen, noteArea) > 30 && whiteIn(seen, subtitleArea) > 20;
        },
        VlcPlayer::textShownMs))
        << "note " << whiteIn(seen, noteArea) << ", subtitle " << whiteIn(seen, subtitleArea);
    if (const QString dir = qEnvironmentVariable("CORVILO_TEST_SHOTS"); !dir.isEmpty())
        seen.save(dir +
                  QStringLiteral("/subtitle-and-note-%1.png")
                      .arg(sharesMemory() ? QStringLiteral("shared") : QStringLiteral("gui")));
    // The note goes after its time; the subtitle stays.
    EXPECT_TRUE(
        waitFor([&] { return whiteIn(shot(), noteArea) == 0; }, VlcPlayer::textShownMs + startMs));
    EXPECT_GT(whiteIn(shot(), subtitleArea), 20);
}

// A window with an alpha channel has another depth than the screen's: the server takes no
// picture from shared memory for it. The sink turns to the GUI thread at the first picture,
// which reaches the screen all the same.
TEST_F(PictureSinkTest, RefusedPutTurnsToTheGuiThread) {
    QWidget translucent;
    translucent.setAttribute(Qt::WA_TranslucentBackground);
    translucent.resize(320, 240);
    translucent.show();
    ASSERT_TRUE(waitFor([&] { return translucent.windowHandle()->isExposed(); }, startMs));
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(
        x11->connection(), xcb_get_geometry(x11->connection(), std::uint32_t(translucent.winId())),
        nullptr);
    ASSERT_NE(geometry, nullptr);
    const int depth = geometry->depth;
    std::free(geometry);
    ASSERT_EQ(depth, 32);
    engine.setWindow(&translucent);

    pausedOn(QStringLiteral("picture/quarters.mp4"));
    EXPECT_FALSE(sink().sharesMemory());
    QImage seen;
    EXPECT_TRUE(waitFor(
        [&] {
            seen = screenOf(translucent);
            return qRed(seen.pixel(80, 60)) > 180 && qBlue(seen.pixel(80, 180)) > 180;
        },
        startMs));
    const QPoint quarters[4] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    const Colour expected[4] = {Colour::red, Colour::green, Colour::blue, Colour::white};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(colourOf(seen.pixel(quarters[i])), expected[i]) << "quarter " << i;
    engine.setWindow(&window);
}

} // namespace

namespace {

// What the marks clip's sound and picture reached, in the engine's clock (microseconds).
struct Marks {
    QMutex mutex;
    std::map<int, std::int64_t> beeps;  // second: when its beep starts to sound
    std::map<int, std::int64_t> frames; // frame number: when it reached the screen
    std::int64_t beepStart = -1;        // the beep sounding now
    int loud = 0;                       // its loud samples so far
    int quiet = 0;                      // quiet samples since the last loud one
};

constexpr int soundRate = 48000;

// Finds the beeps: each starts with its first loud sample and ends after 2 ms of quiet; its
// length (10 ms a second, from the first) tells its second.
void playSound(void* data, const void* samples, unsigned count, std::int64_t pts) {
    auto* marks = static_cast<Marks*>(data);
    const auto* s = static_cast<const std::int16_t*>(samples);
    const QMutexLocker locked(&marks->mutex);
    for (unsigned i = 0; i < count; ++i) {
        const bool loud = std::abs(s[i]) > 3000;
        if (loud && marks->beepStart < 0) {
            marks->beepStart = pts + std::int64_t(i) * 1000000 / soundRate;
            marks->loud = 0;
        }
        if (marks->beepStart < 0)
            continue;
        if (loud) {
            marks->loud += marks->quiet + 1;
            marks->quiet = 0;
        } else if (++marks->quiet > soundRate / 500) {
            const int second = (marks->loud * 100 + soundRate / 2) / soundRate - 1;
            marks->beeps.emplace(second, marks->beepStart);
            marks->beepStart = -1;
            marks->quiet = 0;
        }
    }
}

// The frame number the eight stripes give, lowest bit at the left.
int frameNumber(const QImage& image) {
    int n = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const QPoint at(image.width() * (2 * bit + 1) / 16, image.height() / 2);
        n |= (qGray(image.pixel(at)) > 128 ? 1 : 0) << bit;
    }
    return n;
}

} // namespace

// Picture timing stays the engine's: each frame reaches the screen when the sound says its
// time has come, each second's beep giving the engine's clock at that second. A shared machine
// makes some frames late; a sink that shows them early or late shifts them all, so the median
// is held within a frame.
TEST_F(PictureSinkTest, PictureKeepsTimeWithTheSound) {
    Marks marks;
    // The sound comes here instead of to a device, each block with the time it is heard.
    libvlc_audio_set_callbacks(engine.player, playSound, nullptr, nullptr, nullptr, nullptr,
                               &marks);
    libvlc_audio_set_format(engine.player, "S16N", soundRate, 1);
    sink().shownHook = [&marks](const QImage& image) {
        const std::int64_t now = libvlc_clock();
        const int n = frameNumber(image);
        const QMutexLocker locked(&marks.mutex);
        marks.frames.emplace(n, now);
    };
    ASSERT_TRUE(engine.openMedia(clipPath(QStringLiteral("picture/marks.mp4"))));
    engine.play();
    ASSERT_TRUE(waitFor(
        [&] {
            const QMutexLocker locked(&marks.mutex);
            return marks.beeps.count(6) != 0;
        },
        startMs + 8000));
    engine.stop();
    sink().shownHook = nullptr;
    const QMutexLocker locked(&marks.mutex);
    std::vector<std::int64_t> lateness; // of each frame after its time, microseconds
    for (const auto& [n, shownAt] : marks.frames) {
        const auto beep = marks.beeps.find(n / 25);
        if (n >= 25 && beep != marks.beeps.end())
            lateness.push_back(shownAt - beep->second - (n % 25) * 40000);
    }
    ASSERT_GE(lateness.size(), 50u) << "too few frames on screen: " << marks.frames.size()
                                    << ", beeps heard: " << marks.beeps.size();
    std::nth_element(lateness.begin(), lateness.begin() + lateness.size() / 2, lateness.end());
    const std::int64_t median = lateness[lateness.size() / 2];
    EXPECT_LT(std::abs(median), 40000)
        << "the pictures come " << median / 1000 << " ms after the sound";
}

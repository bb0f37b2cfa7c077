#include "playback/VlcPlayer.h"
#include "Files.h"
#include "NamedCases.h"
#include "Waiting.h"
#include "platform/PathBytes.h"
#include "playback/FrameStepper.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMutex>
#include <QScreen>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
// The adapter is checked against what the library itself reports.
#include <vlc/vlc.h>

namespace {

using namedcases::PrintTo;

constexpr int startMs = 5000;
QMutex outputModulesMutex;

// A real libvlc engine rendering into a window of its own on the test display.
class VlcPlayerTest : public testing::Test {
protected:
    void SetUp() override {
        window.resize(320, 240);
        window.show();
        ASSERT_TRUE(engine.initialize(nullptr));
        engine.setWindow(&window);
    }

    // Opens and plays the clip, then waits until libvlc reports it playing.
    void playClip(const QString& path) {
        ASSERT_TRUE(engine.openMedia(path)) << path.toStdString();
        engine.play();
        ASSERT_TRUE(waitFor([this] { return engine.getState() == statePlaying; }, startMs))
            << path.toStdString() << " reached state " << engine.getState();
    }

    // The text the library's overlay holds to show.
    QString marqueeText() const {
        char* text = libvlc_video_get_marquee_string(engine.player, libvlc_marquee_Text);
        const QString shown = QString::fromUtf8(text);
        libvlc_free(text);
        return shown;
    }

    QString mediaMrl() const {
        char* mrl = libvlc_media_get_mrl(engine.media);
        const QString text = QString::fromUtf8(mrl);
        libvlc_free(mrl);
        return text;
    }

    QWidget window;
    VlcPlayer engine;
};

// base, folders of the padding letter (no name over 100 bytes), then "x.mp4": exactly
// bytes long in UTF-8.
QByteArray pathOfBytes(const QByteArray& base, int bytes, const QByteArray& letter) {
    const QByteArray name = "x.mp4";
    QByteArray path = base;
    int room = bytes - static_cast<int>(base.size() + name.size()); // folders and slashes
    while (room > 0) {
        int part = std::min(room, 101);
        if (room - part == 1)
            --part; // never leave a folder of no letters
        const int nameBytes = part - 1;
        QByteArray folder = letter.repeated(nameBytes / static_cast<int>(letter.size()));
        folder += QByteArray(nameBytes - folder.size(), 'x'); // an odd byte
        path += folder + '/';
        room -= part;
    }
    return path + name;
}

} // namespace

TEST(VlcPlayerFresh, AnswersNeutrallyBeforeAndAfterRelease) {
    VlcPlayer engine;
    const auto expectNeutral = [&engine](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(engine.kind(), 1);
        EXPECT_EQ(engine.getState(), 0);
        EXPECT_EQ(engine.getTime(), 0);
        EXPECT_EQ(engine.getLength(), 0);
        EXPECT_EQ(engine.getVolume(), 0);
        EXPECT_FALSE(engine.isPlaying());
        EXPECT_FALSE(engine.hasVideo());
        EXPECT_FALSE(engine.isMuted());
        EXPECT_FALSE(engine.setVolume(50));
        EXPECT_FALSE(engine.openMedia(clipPath("clip.mp4")));
        engine.play();
        engine.pause();
        engine.stop();
        engine.setTime(1000);
        engine.toggleMute();
        EXPECT_FALSE(engine.setRate(2.0));
        EXPECT_EQ(engine.rate(), 1.0);
        EXPECT_TRUE(engine.chapters().empty());
        EXPECT_EQ(engine.chapter(), -1);
        EXPECT_FALSE(engine.setChapter(0));
        EXPECT_EQ(engine.instance, nullptr);
        EXPECT_EQ(engine.player, nullptr);
        EXPECT_EQ(engine.media, nullptr);
    };
    EXPECT_EQ(engine.eventHandler, nullptr);
    EXPECT_EQ(engine.eventManager, nullptr);
    EXPECT_EQ(engine.version, libvlc_get_version());
    expectNeutral("constructed");

    ASSERT_TRUE(engine.initialize(nullptr));
    EXPECT_NE(engine.eventManager, nullptr);
    EXPECT_EQ(engine.getState(), stateNothingSpecial);
    engine.release();
    EXPECT_EQ(engine.eventManager, nullptr);
    expectNeutral("released");
}

// long.mp4 lasts 60 s: it still plays when it is paused, however slow the machine.
TEST_F(VlcPlayerTest, PlaysAClipWithPictureLengthAndSeeks) {
    playClip(clipPath("long.mp4"));
    EXPECT_TRUE(engine.isPlaying());
    EXPECT_TRUE(waitFor([this] { return engine.hasVideo(); }, startMs));
    ASSERT_TRUE(waitFor([this] { return engine.getLength() > 0; }, startMs));
    EXPECT_NEAR(static_cast<double>(engine.getLength()), 60000.0, 200.0);
    EXPECT_EQ(engine.cachedLength, engine.getLength());

    engine.setTime(40000);
    EXPECT_TRUE(waitFor([this] { return engine.getTime() >= 39900; }, startMs))
        << "time stayed at " << engine.getTime();

    engine.pause();
    EXPECT_TRUE(waitFor([this] { return engine.getState() == statePaused; }, startMs));
    EXPECT_FALSE(engine.isPlaying());
}

// A stopped player has no input, and the library then counts -1 video tracks.
// When each beep of picture/marks.mp4 (one at the start of every second of the file) is to
// be heard, in the engine's clock.
struct BeepStarts {
    QMutex mutex;
    std::vector<std::int64_t> at; // microseconds
    std::int64_t lastLoud = -1;
};

constexpr int beepSoundRate = 48000;

void hearBeeps(void* data, const void* samples, unsigned count, std::int64_t pts) {
    auto* beeps = static_cast<BeepStarts*>(data);
    const auto* s = static_cast<const std::int16_t*>(samples);
    const QMutexLocker locked(&beeps->mutex);
    for (unsigned i = 0; i < count; ++i) {
        if (std::abs(s[i]) <= 3000)
            continue;
        const std::int64_t at = pts + std::int64_t(i) * 1000000 / beepSoundRate;
        // The longest beep lasts a tenth of a second; the next starts most of a second later.
        if (beeps->lastLoud < 0 || at - beeps->lastLoud > 200000)
            beeps->at.push_back(at);
        beeps->lastLoud = at;
    }
}

// The file's time runs at the rate, and the rate holds for the next file opened. Measured in
// the engine's own clock: the file's seconds, one beep each, must come 1/1.5 s apart where
// they are to be heard. A machine too busy to decode in time makes a gap longer here and there;
// the median gap is the rate's.
TEST_F(VlcPlayerTest, TimeRunsAtTheRateForEachFileOpened) {
    ASSERT_TRUE(engine.setRate(1.5));
    playClip(clipPath("clip.mp4"));
    BeepStarts beeps;
    libvlc_audio_set_callbacks(engine.player, hearBeeps, nullptr, nullptr, nullptr, nullptr,
                               &beeps);
    libvlc_audio_set_format(engine.player, "S16N", beepSoundRate, 1);
    ASSERT_TRUE(engine.openMedia(clipPath("picture/marks.mp4")));
    engine.play();
    ASSERT_TRUE(waitFor([this] { return engine.getTime() > 0; }, startMs));
    EXPECT_FLOAT_EQ(float(engine.rate()), 1.5f);
    ASSERT_TRUE(waitFor(
        [&] {
            const QMutexLocker locked(&beeps.mutex);
            return beeps.at.size() >= 7;
        },
        startMs + 10000));
    engine.stop();
    const QMutexLocker locked(&beeps.mutex);
    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < beeps.at.size(); ++i)
        gaps.push_back(beeps.at[i] - beeps.at[i - 1]);
    std::nth_element(gaps.begin(), gaps.begin() + gaps.size() / 2, gaps.end());
    const double rate = 1e6 / double(gaps[gaps.size() / 2]);
    EXPECT_NEAR(rate, 1.5, 0.1) << "a second of the file every " << gaps[gaps.size() / 2] / 1000
                                << " ms";
}

// The chapters an mp4 carries, as a file is given them from a metadata file; the text track
// the writer keeps their names in is no subtitle.
TEST_F(VlcPlayerTest, ListsAFilesChaptersWithNamesAndTimesAndGoesToThem) {
    playClip(clipPath("chapters/chapters.mp4"));
    ASSERT_TRUE(waitFor([this] { return !engine.chapters().empty(); }, startMs));
    const std::vector<MediaChapter> expected = {
        {0, 6000, QStringLiteral("Opening")},
        {6000, 6000, QStringLiteral("Middle part")},
        {12000, 8000, QStringLiteral("End")},
    };
    EXPECT_EQ(engine.chapters(), expected);
    EXPECT_EQ(engine.chapter(), 0);
    EXPECT_TRUE(engine.subtitleTracks().empty());

    ASSERT_TRUE(engine.setChapter(2));
    EXPECT_EQ(engine.chapter(), 2) << "the chapter asked for reads back at once";
    EXPECT_TRUE(waitFor([this] { return engine.getTime() >= 12000; }, startMs));
    EXPECT_FALSE(engine.setChapter(3));
    EXPECT_FALSE(engine.setChapter(-1));

    // A file without chapters has none playing, whatever the library answers.
    playClip(clipPath("long.mp4"));
    ASSERT_TRUE(waitFor([this] { return engine.getTime() > 0; }, startMs));
    EXPECT_TRUE(engine.chapters().empty());
    EXPECT_EQ(engine.chapter(), -1);
    EXPECT_FALSE(engine.setChapter(0));
}

// The QuickTime writer keeps the chapters' names in a text track, which the library lists as
// a subtitle; it is none.
TEST_F(VlcPlayerTest, TheTrackOfTheChaptersNamesIsNoSubtitle) {
    playClip(clipPath("chaptertrack/chapters.mov"));
    ASSERT_TRUE(waitFor([this] { return engine.chapters().size() == 3; }, startMs));
    // Once the media knows all three of its tracks.
    ASSERT_TRUE(waitFor(
        [this] {
            libvlc_media_track_t** known = nullptr;
            const unsigned count = libvlc_media_tracks_get(engine.media, &known);
            libvlc_media_tracks_release(known, count);
            return count == 3;
        },
        startMs));
    EXPECT_EQ(libvlc_video_get_spu_count(engine.player), 2) << "Off and the names' track";
    // Once the file's reader has answered, off the GUI thread.
    ASSERT_TRUE(waitFor([this] { return !engine.streamFacts().chapterText.empty(); }, startMs));
    EXPECT_EQ(engine.streamFacts().chapterText, std::vector<bool>({true}));
    EXPECT_TRUE(engine.subtitleTracks().empty());
}

TEST_F(VlcPlayerTest, StoppedClipHasNoVideo) {
    playClip(clipPath("long.mp4"));
    ASSERT_TRUE(waitFor([this] { return engine.hasVideo(); }, startMs));
    engine.stop();
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_FALSE(engine.hasVideo());
}

TEST_F(VlcPlayerTest, LengthIsAskedUntilKnownAndForgottenOnStop) {
    ASSERT_TRUE(engine.openMedia(clipPath("long.mp4")));
    // Not parsed yet: the library's own answer is kept, and asked for again next time.
    const std::int64_t before = engine.getLength();
    EXPECT_LE(before, 0);
    EXPECT_EQ(engine.cachedLength, before);

    engine.play();
    ASSERT_TRUE(waitFor([this] { return engine.getLength() > 0; }, startMs));
    EXPECT_NEAR(static_cast<double>(engine.cachedLength), 60000.0, 200.0);

    engine.stop();
    EXPECT_EQ(engine.cachedLength, 0);
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.getState(), stateStopped);
}

TEST_F(VlcPlayerTest, OpeningAnotherFileStopsAndReplacesTheMedia) {
    playClip(clipPath("clip.mp4"));
    ASSERT_TRUE(waitFor([this] { return engine.getLength() > 0; }, startMs));

    ASSERT_TRUE(engine.openMedia(clipPath("long.mp4")));
    EXPECT_FALSE(engine.isPlaying());
    EXPECT_EQ(engine.cachedLength, 0);
    EXPECT_TRUE(mediaMrl().endsWith(QStringLiteral("/long.mp4"))) << mediaMrl().toStdString();
    EXPECT_EQ(libvlc_media_player_get_media(engine.player), engine.media);
    libvlc_media_release(engine.media); // the reference get_media just took

    engine.play();
    ASSERT_TRUE(waitFor([this] { return engine.getLength() > 0; }, startMs));
    EXPECT_NEAR(static_cast<double>(engine.getLength()), 60000.0, 200.0);
}

TEST_F(VlcPlayerTest, PathsPlayAsTheFileSystemsBytesUpToItsLongest) {
    // Padded to an exact byte length with ASCII, two-byte letters or bytes that are not
    // UTF-8; the longest path the system opens is PATH_MAX less the terminator.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    ASSERT_LT(base.size(), 120);
    const struct {
        int bytes;
        const char* pad; // one letter of padding
        bool kept;
    } cases[] = {{260, "d", true},     {300, "\u00e9", true}, {300, "\xe9", true},
                 {4000, "\xe9", true}, {4095, "d", true},     {4096, "d", false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(engine.openMedia(clipPath("clip.mp4")));
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes of " << c.pad);
        const QByteArray path = pathOfBytes(base, c.bytes, QByteArray(c.pad));
        ASSERT_EQ(path.size(), c.bytes);
        const QString file = platform::pathFromBytes(path);
        if (c.kept) {
            ASSERT_TRUE(copyTo(clipPath("long.mp4"), path));
        }

        EXPECT_EQ(engine.openMedia(file), c.kept);
        if (c.kept) {
            EXPECT_TRUE(mediaMrl().endsWith(QStringLiteral("/x.mp4"))) << mediaMrl().toStdString();
            engine.play();
            EXPECT_TRUE(waitFor([this] { return engine.getLength() > 0; }, startMs));
            EXPECT_TRUE(waitFor([this] { return engine.getState() == statePlaying; }, startMs));
        } else {
            // The media opened before stays; nothing else is handed to the library.
            EXPECT_TRUE(mediaMrl().endsWith(QStringLiteral("/clip.mp4")))
                << mediaMrl().toStdString();
        }
        engine.stop();
    }
}

// While the audio output starts, the library applies a write a few ms late; each write
// reads back at once all the same. Done at the first moment of playing, where the library
// is slowest to take a write, and again after a stop, when the output only comes back with
// the sound; then the state written before the stop is still there.
TEST_F(VlcPlayerTest, ToggleMuteTwiceRestoresTheState) {
    for (const char* when : {"first play", "after a stop"}) {
        SCOPED_TRACE(when);
        playClip(clipPath("long.mp4"));
        // The mute state is defined once the audio output exists.
        ASSERT_TRUE(waitFor([this] { return libvlc_audio_get_mute(engine.player) >= 0; }, startMs));
        const bool before = engine.isMuted();
        engine.toggleMute();
        EXPECT_NE(engine.isMuted(), before);
        engine.toggleMute();
        EXPECT_EQ(engine.isMuted(), before);

        EXPECT_TRUE(engine.setVolume(40));
        EXPECT_EQ(engine.getVolume(), 40);
        engine.toggleMute();
        EXPECT_NE(engine.isMuted(), before);
        engine.stop();
        // No output now: the library answers -1 and takes nothing.
        EXPECT_EQ(engine.getVolume(), -1);
        EXPECT_FALSE(engine.setVolume(70));
        playClip(clipPath("long.mp4"));
        ASSERT_TRUE(waitFor([this] { return engine.getVolume() >= 0; }, startMs));
        EXPECT_EQ(engine.getVolume(), 40);
        EXPECT_NE(engine.isMuted(), before);
        engine.toggleMute(); // back as it was for the next round
        EXPECT_EQ(engine.isMuted(), before);
        engine.stop();
    }
}

// default2.mp4 plays for 20 s: every wait below ends with the event it waits for, long before.
TEST_F(VlcPlayerTest, ListsAndSwitchesTracksWithTheirLanguagesAndTitles) {
    // The file marks its second sound track as the default: the library starts with it,
    // and leaves the subtitle off, as it has no way to say which a file marks.
    playClip(clipPath("trackdefault/default2.mp4"));
    ASSERT_TRUE(waitFor([this] { return engine.audioTracks().size() == 2; }, startMs));
    const std::vector<MediaTrack> audio = engine.audioTracks();
    EXPECT_EQ(audio[0].language, "eng");
    EXPECT_EQ(audio[0].title, "");
    EXPECT_EQ(audio[1].language, "fra");
    EXPECT_EQ(audio[1].title, "Commentary");
    EXPECT_EQ(engine.audioTrack(), audio[1].id);
    const std::vector<MediaTrack> subtitles = engine.subtitleTracks();
    ASSERT_EQ(subtitles.size(), 1u);
    EXPECT_EQ(subtitles[0].language, "eng");
    EXPECT_EQ(engine.subtitleTrack(), subtitlesOff);

    // Switched while playing, without a new start or a jump in time.
    ASSERT_TRUE(waitFor([this] { return engine.getTime() > 0; }, startMs));
    const std::int64_t before = engine.getTime();
    EXPECT_TRUE(engine.setAudioTrack(audio[0].id));
    EXPECT_TRUE(engine.setSubtitleTrack(subtitles[0].id));
    EXPECT_TRUE(waitFor([&] { return engine.audioTrack() == audio[0].id; }, startMs));
    EXPECT_TRUE(waitFor([&] { return engine.subtitleTrack() == subtitles[0].id; }, startMs));
    EXPECT_GE(engine.getTime(), before);
    EXPECT_LT(engine.getTime(), before + 1500);
    EXPECT_TRUE(engine.setSubtitleTrack(subtitlesOff));
    EXPECT_TRUE(waitFor([&] { return engine.subtitleTrack() == subtitlesOff; }, startMs));
    EXPECT_FALSE(engine.setAudioTrack(12345)) << "a track the file does not have";
    EXPECT_EQ(engine.getState(), statePlaying);

    // No tracks are listed once stopped.
    engine.stop();
    EXPECT_TRUE(engine.audioTracks().empty());
    EXPECT_TRUE(engine.subtitleTracks().empty());
}

// What the overlay is given is what the library holds to show, and the overlay is on. The
// library switches it on in the picture's output, so that is waited for first: the output is
// there and the picture moves (a slow start can still be choosing how to draw before).
// The engine's own outputs show the note with its text overlay (the picture sink draws it).
TEST_F(VlcPlayerTest, ShowTextHandsTheTextToTheOverlay) {
    engine.release();
    engine.output = platform::VideoOutput::x11;
    ASSERT_TRUE(engine.initialize(nullptr));
    engine.setWindow(&window);
    playClip(clipPath("long.mp4"));
    ASSERT_TRUE(waitFor(
        [this] { return libvlc_media_player_has_vout(engine.player) > 0 && engine.getTime() > 0; },
        startMs));
    for (const QString& text :
         {QStringLiteral("Sound: English (1 of 2)"), QStringLiteral("Subtitles: Fran\u00e7ais")}) {
        SCOPED_TRACE(text.toStdString());
        engine.showText(text);
        EXPECT_EQ(marqueeText(), text);
        EXPECT_TRUE(waitFor(
            [this] {
                return libvlc_video_get_marquee_int(engine.player, libvlc_marquee_Enable) == 1;
            },
            startMs))
            << "the overlay is off";
    }
}

TEST_F(VlcPlayerTest, AudioOnlyClipHasNoVideo) {
    playClip(clipPath("sound/sound.mp4"));
    ASSERT_TRUE(waitFor([this] { return engine.getTime() > 0; }, startMs));
    EXPECT_FALSE(engine.hasVideo());
}

// The engine's OpenGL output and its X11 outputs both show the picture, and a paused picture
// stays. walk/a.mp4 is red for 20 s.
namespace {

struct OutputCase {
    const char* name;
    platform::VideoOutput output;
    const char* module; // the library's output module that shows it
};

// Writes down the video output modules the library takes.
void noteOutputModule(void* data, int, const libvlc_log_t*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const QString line = QString::fromUtf8(text);
    const QString marker = QStringLiteral("using vout display module \"");
    if (const qsizetype at = line.indexOf(marker); at >= 0) {
        auto* modules = static_cast<QStringList*>(data);
        const QMutexLocker lock(&outputModulesMutex);
        modules->append(line.mid(at + marker.size()).section(u'"', 0, 0));
    }
}

class VideoOutputShownTest : public testing::TestWithParam<OutputCase> {
protected:
    QStringList modules() const {
        const QMutexLocker lock(&outputModulesMutex);
        return outputModules;
    }

    // The share of the window's pixels on the screen that are clearly red.
    double redShare() const {
        const QPoint at = window.mapToGlobal(QPoint(0, 0));
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, at.x(), at.y(), window.width(), window.height())
                                .toImage();
        if (shot.isNull())
            return 0;
        qint64 red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QRgb p = shot.pixel(x, y);
                red += qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60;
            }
        return double(red) / (double(shot.width()) * shot.height());
    }

    QStringList outputModules;
    QWidget window;
    VlcPlayer engine;
};

TEST_P(VideoOutputShownTest, ShowsTheClipAndKeepsAPausedPicture) {
    window.resize(320, 240);
    window.show();
    ASSERT_TRUE(waitFor([this] { return window.windowHandle()->isExposed(); }, startMs));
    engine.output = GetParam().output;
    ASSERT_TRUE(engine.initialize(nullptr));
    libvlc_log_set(engine.instance, noteOutputModule, &outputModules);
    engine.setWindow(&window);
    ASSERT_TRUE(engine.openMedia(clipPath("walk/a.mp4")));
    engine.play();
    // The clip's 4:3 picture fills the 4:3 window.
    EXPECT_TRUE(waitFor([this] { return redShare() > 0.9; }, startMs)) << redShare();

    engine.pause();
    ASSERT_TRUE(waitFor([this] { return engine.getState() == statePaused; }, startMs));
    EXPECT_TRUE(holdsFor([this] { return redShare() > 0.9; }, 1500))
        << "the paused picture went: " << redShare();
    engine.release(); // no more log lines from here on
    ASSERT_FALSE(modules().isEmpty());
    for (const QString& module : modules())
        EXPECT_EQ(module, QString::fromLatin1(GetParam().module));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(
    Forced, VideoOutputShownTest,
    // Xvfb has OpenGL (in software) but no XVideo adaptor.
    testing::Values(OutputCase{"OpenGl", platform::VideoOutput::engineChoice, "gl"},
                    OutputCase{"X11", platform::VideoOutput::x11, "xcb_x11"},
                    OutputCase{"PictureSink", platform::VideoOutput::pictureSink, "vmem"}),
    caseName);

TEST_F(VlcPlayerTest, UnplayableFilesOpenButNeverPlay) {
    for (const char* name : {"empty.mp4", "random.mp4", "truncated.mp4", "missing.mp4"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(engine.openMedia(clipPath(name)));
        engine.play();
        // The library gives up with an error or an end, never a picture.
        EXPECT_TRUE(waitFor(
            [this] {
                const int state = engine.getState();
                return state == stateError || state == stateEnded;
            },
            startMs))
            << "state " << engine.getState();
        EXPECT_FALSE(engine.hasVideo());
        engine.stop();
    }
    // The same engine still plays a good file afterwards.
    playClip(clipPath("clip.mp4"));
}

namespace {

// Takes the picture shown now, waiting for it on the test's thread.
GrabbedPicture grabShown(VlcPlayer& engine) {
    QMutex mutex;
    std::optional<GrabbedPicture> got;
    EXPECT_TRUE(engine.grabPicture([&](GrabbedPicture picture) {
        QMutexLocker lock(&mutex);
        got = std::move(picture);
    }));
    EXPECT_TRUE(waitFor(
        [&] {
            QMutexLocker lock(&mutex);
            return got.has_value();
        },
        3000, 10));
    QMutexLocker lock(&mutex);
    return got.value_or(GrabbedPicture{});
}

// frames/numbered.mp4 shows frame N in the grey Y = 16 + 2N, which reads back at full range.
int frameNumberOf(const QImage& picture) {
    if (picture.isNull())
        return -1;
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    return int(std::lround(qRed(middle) / (2 * 255.0 / 219)));
}

} // namespace

TEST_F(VlcPlayerTest, FrameStepsShowTheFrameAfterAndBeforeAndTheTimeReadsThem) {
    playClip(clipPath("frames/numbered.mp4"));
    ASSERT_TRUE(waitFor([this] { return engine.getTime() >= 400; }, startMs));
    engine.pause();
    ASSERT_TRUE(waitFor([this] { return engine.getState() == statePaused; }, startMs));
    const FrameRate rate = engine.frameRate();
    EXPECT_EQ(rate.num, 25u);
    EXPECT_EQ(rate.den, 1u);
    // Forward and back, across the key frame at 1 s too.
    engine.setTime(FrameStepper::timeOfFrame(22, rate));
    for (int direction : {+1, +1, +1, +1, -1, -1, -1, -1, -1}) {
        const std::int64_t before = engine.getTime();
        const std::optional<std::int64_t> to =
            FrameStepper::target(before, direction, rate, engine.getLength());
        ASSERT_TRUE(to.has_value());
        EXPECT_EQ(*to - before, direction * 40) << "one frame's time";
        engine.setTime(*to);
        EXPECT_EQ(engine.getTime(), *to);
        const int frame = int(FrameStepper::frameAt(*to, rate));
        EXPECT_TRUE(
            waitFor([&] { return frameNumberOf(grabShown(engine).image) == frame; }, 3000, 20))
            << "frame " << frame << " never showed, at " << *to << " ms";
        EXPECT_EQ(engine.getState(), statePaused);
    }
}

TEST_F(VlcPlayerTest, PicturesAreTakenAtTheVideosSizeAndUpright) {
    // Red, green / blue, white as stored; turned, green is at the top left, white at the top
    // right, as the picture is shown (and as other tools turn it).
    const struct {
        const char* clip;
        QSize size;
        std::array<QRgb, 4> quarters; // top left, top right, bottom left, bottom right
    } rows[] = {
        {"frames/quarters.mp4",
         {160, 120},
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)}},
        {"frames/turned.mp4",
         {120, 160},
         {qRgb(0, 255, 0), qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 0, 255)}},
        // 720 x 576 with wide samples is shown, and so taken, 1024 x 576; also when only the
        // stream says so.
        {"picture/anamorphic.mp4",
         {1024, 576},
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)}},
        {"picture/stream-aspect.mp4",
         {1024, 576},
         {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 255, 255)}},
    };
    window.resize(500, 200); // the window's size is not the picture's
    for (const auto& row : rows) {
        SCOPED_TRACE(row.clip);
        playClip(clipPath(row.clip));
        ASSERT_TRUE(waitFor([this] { return engine.getTime() > 0; }, startMs));
        // The file's reader tells a sample aspect kept only in the stream.
        ASSERT_TRUE(waitFor([this] { return !engine.streamFacts().video.empty(); }, startMs));
        const GrabbedPicture grabbed = grabShown(engine);
        ASSERT_FALSE(grabbed.image.isNull()) << grabbed.failure.toStdString();
        EXPECT_EQ(grabbed.image.size(), row.size);
        const int w = row.size.width();
        const int h = row.size.height();
        const QPoint at[] = {
            {w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
        for (std::size_t i = 0; i < 4; ++i) {
            const QRgb got = grabbed.image.pixel(at[i]);
            const QRgb want = row.quarters[i];
            EXPECT_LE(std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
                          std::abs(qBlue(got) - qBlue(want)),
                      24)
                << "quarter " << i << ": " << std::hex << got;
        }
    }
    // Sound alone has no picture to take, which is said.
    playClip(clipPath("audio.mp4"));
    const GrabbedPicture none = grabShown(engine);
    EXPECT_TRUE(none.image.isNull());
    EXPECT_FALSE(none.failure.isEmpty());
}

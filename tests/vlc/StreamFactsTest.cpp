#include "playback/StreamFacts.h"
#include "Files.h"
#include "NamedCases.h"
#include "Waiting.h"
#include "platform/PathBytes.h"
#include "playback/StreamFactsWorker.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namedcases::PrintTo;

QByteArray bytesOf(const QString& clip) {
    return platform::pathBytes(clipPath(clip));
}

struct FactsCase {
    const char* name;
    const char* clip;
    QSize size;
    int sarNum;
    int sarDen;
    PictureColour colour;
};

class StreamFactsTest : public testing::TestWithParam<FactsCase> {};

// What the file says, whether in its sample entry (`colr`, `pasp`) or only in the stream.
TEST_P(StreamFactsTest, ReadsTheVideoTracksFacts) {
    const FactsCase& c = GetParam();
    const std::atomic<bool> never{false};
    const std::vector<VideoStreamFacts> facts =
        readStreamFacts(bytesOf(QString::fromLatin1(c.clip)), never).video;
    ASSERT_EQ(facts.size(), 1u);
    const VideoStreamFacts& f = facts[0];
    EXPECT_EQ(f.size, c.size);
    EXPECT_EQ(f.sarNum, c.sarNum);
    EXPECT_EQ(f.sarDen, c.sarDen);
    EXPECT_EQ(f.colour.matrix, c.colour.matrix);
    EXPECT_EQ(f.colour.primaries, c.colour.primaries);
    EXPECT_EQ(f.colour.transfer, c.colour.transfer);
    EXPECT_EQ(f.colour.fullRange, c.colour.fullRange);
    EXPECT_TRUE(f.enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Clips, StreamFactsTest,
    testing::Values(
        FactsCase{"Untagged", "picture/quarters.mp4", {160, 120}, 1, 1, {}},
        FactsCase{"WideSamplesInTheFile", "picture/anamorphic.mp4", {720, 576}, 64, 45, {}},
        FactsCase{
            "WideSamplesInTheStreamOnly", "picture/stream-aspect.mp4", {720, 576}, 64, 45, {}},
        // Tagged in the sample entry and in the stream.
        FactsCase{
            "Bt709FullInTheFile", "colour/h264-709-pc-480.mp4", {192, 480}, 1, 1, {1, 1, 1, true}},
        FactsCase{"Bt601LimitedInTheFile",
                  "colour/h264-601-tv-720.mp4",
                  {192, 720},
                  1,
                  1,
                  {6, 6, 6, false}},
        // Tagged in the stream alone.
        FactsCase{"Bt2020LimitedInTheStream",
                  "colour/hevc-2020-tv-720.mp4",
                  {192, 720},
                  1,
                  1,
                  {9, 9, 14, false}},
        FactsCase{"Bt709FullInTheStream",
                  "colour/hevc-709-pc-480.mp4",
                  {192, 480},
                  1,
                  1,
                  {1, 1, 1, true}}),
    caseName);

// Each video track with the file's number for it and whether the file marks it to play.
TEST(StreamFacts, ListsEveryVideoTrackWithItsNumberAndMark) {
    const std::atomic<bool> never{false};
    const auto facts =
        readStreamFacts(bytesOf(QStringLiteral("picture/second-track.mp4")), never).video;
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0].trackId, 1);
    EXPECT_EQ(facts[0].size, QSize(320, 320));
    EXPECT_FALSE(facts[0].enabled);
    EXPECT_EQ(facts[1].trackId, 2);
    EXPECT_EQ(facts[1].size, QSize(1280, 720));
    EXPECT_TRUE(facts[1].enabled);
    EXPECT_TRUE(readStreamFacts(bytesOf(QStringLiteral("audio.mp4")), never).video.empty());
}

// The fuzz target's seeds hold what they were made to show: a reader that finds nothing in
// them would make the target's replay pass on nothing.
TEST(StreamFacts, TheFuzzSeedsHoldWhatTheyShow) {
    const auto seed = [](const char* name) {
        QFile file(QStringLiteral(CORVILO_SOURCE_DIR "/tests/fuzz/corpus/streamfacts/") +
                   QString::fromLatin1(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        return readStreamFacts(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                               std::size_t(bytes.size()))
            .video;
    };
    const auto h264 = seed("h264-tagged");
    ASSERT_EQ(h264.size(), 1u);
    EXPECT_EQ(h264[0].colour, (PictureColour{1, 1, 1, true}));
    const auto hevc = seed("hevc-tagged");
    ASSERT_EQ(hevc.size(), 1u);
    EXPECT_EQ(hevc[0].colour, (PictureColour{9, 9, 16, false}));
    const auto wide = seed("wide-samples");
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(std::pair(wide[0].sarNum, wide[0].sarDen), std::pair(64, 45));
    const auto two = seed("two-tracks");
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FALSE(two[0].enabled);
    EXPECT_TRUE(two[1].enabled);
    QFile chapters(
        QStringLiteral(CORVILO_SOURCE_DIR "/tests/fuzz/corpus/streamfacts/chapter-track"));
    ASSERT_TRUE(chapters.open(QIODevice::ReadOnly));
    const QByteArray bytes = chapters.readAll();
    EXPECT_EQ(readStreamFacts(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                              std::size_t(bytes.size()))
                  .chapterText,
              std::vector<bool>({false, true}));
}

// Which text tracks only carry the chapters' names, in the file's order: the engine offers
// them as subtitles.
TEST(StreamFacts, TellsTheChaptersTextTracksFromSubtitles) {
    const std::atomic<bool> never{false};
    const auto textOf = [&](const char* clip) {
        return readStreamFacts(bytesOf(QString::fromLatin1(clip)), never).chapterText;
    };
    EXPECT_EQ(textOf("chaptertrack/chapters.mov"), std::vector<bool>({true}));
    EXPECT_EQ(textOf("chaptersubs/chapters.mov"), std::vector<bool>({false, true}));
    EXPECT_EQ(textOf("tracks/a.mp4"), std::vector<bool>({false}));
    // ffmpeg keeps an mp4 file's chapter names in a text track too.
    EXPECT_EQ(textOf("chapters/chapters.mp4"), std::vector<bool>({true}));
    EXPECT_EQ(textOf("clip.mp4"), std::vector<bool>{});
}

// A movie header of thousands of tracks is refused at once, not read for minutes.
TEST(StreamFacts, RefusesAHeaderOfThousandsOfTracks) {
    const auto box = [](const char* kind, const QByteArray& body) {
        QByteArray b(4, '\0');
        const auto size = std::uint32_t(8 + body.size());
        for (int i = 0; i < 4; ++i)
            b[i] = char(size >> (24 - 8 * i));
        return b + QByteArray(kind) + body;
    };
    // A minimal text track, 20000 times.
    QByteArray hdlr(8, '\0');
    hdlr += QByteArray("text") + QByteArray(12, '\0') + QByteArray(1, '\0');
    const QByteArray trak = box("trak", box("mdia", box("hdlr", QByteArray(4, '\0') + hdlr)));
    QByteArray moov;
    for (int i = 0; i < 20000; ++i)
        moov += trak;
    const QByteArray file =
        box("ftyp", QByteArray("qt  ") + QByteArray(4, '\0')) + box("moov", moov);
    QElapsedTimer clock;
    clock.start();
    const StreamFacts facts = readStreamFacts(
        reinterpret_cast<const std::uint8_t*>(file.constData()), std::size_t(file.size()));
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_LE(facts.chapterText.size(), std::size_t(maxStreamTracks));
}

// Nothing is read from what is no regular file (a FIFO would block the read forever), from a
// broken file, or once cancelled.
TEST(StreamFacts, RefusesWhatItCannotReadAtOnce) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe.mp4")));
    ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
    const std::atomic<bool> never{false};
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(readStreamFacts(fifo, never), StreamFacts{});
    EXPECT_EQ(readStreamFacts(QFile::encodeName(dir.path()), never), StreamFacts{});
    EXPECT_LT(clock.elapsed(), 1000);
    for (const char* broken : {"truncated.mp4", "random.mp4", "empty.mp4", "missing.mp4"})
        EXPECT_EQ(readStreamFacts(bytesOf(QString::fromLatin1(broken)), never), StreamFacts{})
            << broken;
    const std::atomic<bool> cancelled{true};
    EXPECT_EQ(readStreamFacts(bytesOf(QStringLiteral("picture/anamorphic.mp4")), cancelled),
              StreamFacts{});
}

// The worker answers for the newest file asked: an answer for a file asked before it, if it
// comes at all, comes first.
TEST(StreamFactsWorker, TheNewestFileAnswersLast) {
    QMutex mutex;
    std::vector<std::pair<std::uint64_t, StreamFacts>> answers;
    StreamFactsWorker worker([&](std::uint64_t ticket, StreamFacts facts) {
        const QMutexLocker locked(&mutex);
        answers.emplace_back(ticket, std::move(facts));
    });
    worker.read(bytesOf(QStringLiteral("colour/h264-709-pc-720.mp4")));
    const std::uint64_t newest = worker.read(bytesOf(QStringLiteral("picture/anamorphic.mp4")));
    ASSERT_TRUE(waitFor(
        [&] {
            const QMutexLocker locked(&mutex);
            return !answers.empty() && answers.back().first == newest;
        },
        5000));
    const QMutexLocker locked(&mutex);
    ASSERT_EQ(answers.back().second.video.size(), 1u);
    EXPECT_EQ(answers.back().second.video[0].sarNum, 64);
    EXPECT_LE(answers.size(), 2u);
}

} // namespace

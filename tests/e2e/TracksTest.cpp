#include "Desktop.h"

#include <QRect>

namespace e2e {
namespace {

using TracksTest = DesktopTest;

// tracks/a.mp4 and b.mp4: a blue picture, sound tracks in English and French, and an
// English subtitle reading SUBTITLE in white near the bottom of the picture.
const QString startEnglish =
    QStringLiteral("PlayLogic: tracks at start: Sound: English (1 of 2), Subtitles: Off");
const QString startFrench =
    QStringLiteral("PlayLogic: tracks at start: Sound: French (2 of 2), Subtitles: Off");

// Where the blue picture is in a grab of the window; empty when none shows.
QRect pictureIn(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) {
            const QRgb p = image.pixel(x, y);
            if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Light pixels (the text's white, against the blue) in the part of the picture between the
// fractions of its height. Where the player draws the picture itself, the engine blends the
// subtitle into the picture's 4:2:0 samples at the picture's own size: the letters keep some
// of the blue around them.
int whiteIn(const QImage& image, double from, double to) {
    const QRect picture = pictureIn(image);
    if (picture.isEmpty())
        return -1;
    int count = 0;
    const int top = picture.top() + int(picture.height() * from);
    const int bottom = picture.top() + int(picture.height() * to);
    for (int y = top; y < bottom; ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) > 150 ? 1 : 0;
        }
    return count;
}

// Text over the picture: the subtitle in its lower third, the note of a change at its top.
constexpr int someText = 30;

bool subtitleShows(Player& player) {
    return whiteIn(player.grab(), 2.0 / 3, 1.0) > someText;
}
bool noteShows(Player& player) {
    return whiteIn(player.grab(), 0, 1.0 / 3) > someText;
}

Launch tracksClip(const char* language, const char* clip = "tracks/a.mp4") {
    return {.args = {clipPath(QString::fromUtf8(clip))},
            .environment = {QStringLiteral("LANGUAGE=") + QString::fromUtf8(language)}};
}

TEST_F(TracksTest, KeysStepTheSoundTrackAndTheSubtitlesShowOnThePicture) {
    ASSERT_TRUE(start(tracksClip("en")));
    ASSERT_TRUE(player->waitForErrorOutput(startEnglish, 1, 5000))
        << player->errorOutput().toStdString();
    ASSERT_TRUE(waitFor([&] { return !pictureIn(player->grab()).isEmpty(); }, 3000));
    EXPECT_FALSE(subtitleShows(*player)) << "subtitles start off";

    ASSERT_TRUE(player->keys(QStringLiteral("b")));
    // The engine's own answer after the change, as the log reads it back.
    EXPECT_TRUE(
        player->waitForErrorOutput(QStringLiteral("PlayLogic: Sound: French (2 of 2)"), 1, 1000));
    EXPECT_TRUE(waitFor([&] { return noteShows(*player); }, 1500, 100))
        << "the change is noted on the picture";
    EXPECT_TRUE(waitFor([&] { return !noteShows(*player); }, 4000, 200))
        << "the note goes after a moment";
    ASSERT_TRUE(player->keys(QStringLiteral("b")));
    EXPECT_TRUE(
        player->waitForErrorOutput(QStringLiteral("PlayLogic: Sound: English (1 of 2)"), 1, 1000));

    ASSERT_TRUE(player->keys(QStringLiteral("v")));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Subtitles: English (1 of 1)"),
                                           1, 1000));
    EXPECT_TRUE(waitFor([&] { return subtitleShows(*player); }, 2000, 100))
        << "the subtitle shows once chosen";
    ASSERT_TRUE(player->keys(QStringLiteral("v")));
    EXPECT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Subtitles: Off"), 1, 1000));
    EXPECT_TRUE(waitFor([&] { return !subtitleShows(*player); }, 2000, 100))
        << "the subtitle goes with Off";
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo - a.mp4")) << "the same file plays on";
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(TracksTest, TheSoundTrackFollowsTheDesktopsLanguage) {
    ASSERT_TRUE(start(tracksClip("fr:en")));
    EXPECT_TRUE(player->waitForErrorOutput(startFrench, 1, 5000))
        << player->errorOutput().toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(TracksTest, EachFileOfTheFolderStartsFromItsOwnTracks) {
    ASSERT_TRUE(start(tracksClip("fr")));
    ASSERT_TRUE(player->waitForErrorOutput(startFrench, 1, 5000))
        << player->errorOutput().toStdString();
    ASSERT_TRUE(player->keys(QStringLiteral("b")));
    ASSERT_TRUE(player->keys(QStringLiteral("v")));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("PlayLogic: Subtitles: English (1 of 1)"),
                                           1, 1000));
    ASSERT_TRUE(waitFor(
        [&] {
            return player->keys(QStringLiteral("Page_Down")) &&
                   player->waitForTitle(QStringLiteral("Corvilo - b.mp4"), 500);
        },
        5000))
        << player->errorOutput().toStdString();
    EXPECT_TRUE(player->waitForErrorOutput(startFrench, 2, 5000))
        << player->errorOutput().toStdString();
    EXPECT_TRUE(holdsFor([&] { return !subtitleShows(*player); }, 1000));
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

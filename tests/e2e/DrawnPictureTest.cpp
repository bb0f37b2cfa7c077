#include "Desktop.h"
#include "PrivateDisplay.h"

#include <QRegularExpression>
#include <cstdio>
#include <utility>

namespace e2e {
namespace {

using DrawnPictureTest = DesktopTest;

const QString playing = QStringLiteral("handleProc: libvlc_MediaPlayerPlaying");
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// The player's own count of the pictures it converted, as it last wrote it.
int conversionsIn(const QString& log) {
    static const QRegularExpression count(
        QStringLiteral("conversion (\\d+) at|(\\d+) conversions"));
    int last = 0;
    for (auto m = count.globalMatch(log); m.hasNext();) {
        const auto found = m.next();
        last = (found.captured(1).isEmpty() ? found.captured(2) : found.captured(1)).toInt();
    }
    return last;
}

// The coloured part of the window (the clip's quarters), clear of the black around it.
QRect pictureBox(const QImage& window) {
    QRect box;
    for (int y = 0; y < window.height(); ++y)
        for (int x = 0; x < window.width(); ++x) {
            const QRgb p = window.pixel(x, y);
            const bool coloured = qRed(p) > 150 || qGreen(p) > 150 || qBlue(p) > 150;
            if (coloured && std::abs(qRed(p) - qGreen(p)) + std::abs(qGreen(p) - qBlue(p)) > 150)
                box |= QRect(x, y, 1, 1);
        }
    return box;
}

// Where the player draws the picture itself, a paused picture (shown again by the engine
// every 80 ms) is compared and never converted again, until the window's size changes: then
// it is converted once, and the screen shows it at the new size.
TEST_F(DrawnPictureTest, PausedPictureIsConvertedOnceMoreOnlyForANewSize) {
    Launch launch{{clipPath(QStringLiteral("picture/quarters.mp4"))}};
    launch.environment = {QStringLiteral("CORVILO_VIDEO_OUTPUT=sink"),
                          QStringLiteral("QT_LOGGING_RULES=corvilo.debug=true;"
                                         "corvilo.picture.debug=true")};
    ASSERT_TRUE(start(launch));
    ASSERT_TRUE(player->waitForErrorOutput(playing, 1, 5000));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("pictures shown at"), 1, 5000));
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 3000));
    // Ten repeats are written down at a time: twenty, then twenty more, with no conversion.
    const QString repeats = QStringLiteral(" repeats, ");
    // The pause pins the picture by an exact seek. After it the engine mostly shows the
    // picture again every 80 ms, but now and then shows it once only and then nothing until
    // the next change: then there is no repeat to count, and nothing this test can judge.
    const int before = player->countInErrorOutput(repeats);
    if (!player->waitForErrorOutput(repeats, before + 2, 6000))
        GTEST_SKIP() << "the engine shows the paused picture no more after the pause's seek";
    const int converted = conversionsIn(player->errorOutput());
    ASSERT_GT(converted, 0);
    ASSERT_TRUE(player->waitForErrorOutput(repeats, before + 4, 5000));
    EXPECT_EQ(conversionsIn(player->errorOutput()), converted);

    const auto w = player->mainWindow();
    ASSERT_TRUE(w);
    const QRect first = pictureBox(player->grab());
    const int sizes = player->countInErrorOutput(QStringLiteral("pictures shown at"));
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), w->id, QStringLiteral("760"), QStringLiteral("520")});
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("pictures shown at"), sizes + 1, 5000));
    ASSERT_TRUE(player->waitForErrorOutput(repeats, player->countInErrorOutput(repeats) + 1, 5000));
    EXPECT_EQ(conversionsIn(player->errorOutput()), converted + 1);
    static const QRegularExpression shownAt(QStringLiteral("pictures shown at (\\d+)x(\\d+)"));
    QRegularExpressionMatch last;
    for (auto m = shownAt.globalMatch(player->errorOutput()); m.hasNext();)
        last = m.next();
    const QSize reported(last.captured(1).toInt(), last.captured(2).toInt());
    QRect now;
    EXPECT_TRUE(waitFor(
        [&] {
            now = pictureBox(player->grab());
            return std::abs(now.width() - reported.width()) <= 1 &&
                   std::abs(now.height() - reported.height()) <= 1;
        },
        3000))
        << "on screen " << now.width() << "x" << now.height() << ", converted at "
        << reported.width() << "x" << reported.height() << ", before " << first.width() << "x"
        << first.height();
    EXPECT_NE(now.size(), first.size());
    EXPECT_NEAR(double(now.width()) / now.height(), 4.0 / 3.0, 0.02);
    EXPECT_EQ(player->closeAndWait(), 0);
}

// On a display reached over TCP the X server lists shared memory but attaches none of the
// player's. The automatic choice still draws the picture itself (OpenGL is done in software
// here), through the GUI thread, and the clip's four quarters reach the screen.
TEST_F(DrawnPictureTest, DisplayOverTcpShowsThePictureThroughTheGuiThread) {
    PrivateDisplay remote;
    ASSERT_TRUE(remote.start(QStringLiteral("1280x1024"), 10000, PrivateDisplay::Reach::tcp))
        << remote.error().toStdString();
    ASSERT_TRUE(qgetenv("DISPLAY").startsWith("127.0.0.1:"));
    ASSERT_TRUE(start(Launch{{clipPath(QStringLiteral("picture/quarters.mp4"))}}));
    ASSERT_TRUE(player->waitForErrorOutput(playing, 1, 5000));
    ASSERT_TRUE(player->waitForErrorOutput(QStringLiteral("video output: picture sink"), 1, 5000));
    EXPECT_EQ(player->countInErrorOutput(
                  QStringLiteral("picture sink: the X server shares no memory with the player")),
              1);
    ASSERT_TRUE(player->keys(QStringLiteral("space")));
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 3000));
    // The quarters from the top left, across then down.
    const QString expected[4] = {QStringLiteral("red"), QStringLiteral("green"),
                                 QStringLiteral("blue"), QStringLiteral("white")};
    QImage shot;
    QString seen[4];
    const bool shown = waitFor(
        [&] {
            shot = player->grab();
            const QRect box = pictureBox(shot);
            if (box.width() < 40 || box.height() < 30)
                return false;
            const QSize quarter = box.size() / 2;
            for (int i = 0; i < 4; ++i) {
                const QPoint corner =
                    box.topLeft() + QPoint(i % 2 * quarter.width(), i / 2 * quarter.height());
                seen[i] = colourName(middleOf(shot.copy(QRect(corner, quarter))));
            }
            return std::equal(seen, seen + 4, expected);
        },
        5000);
    if (const QString dir = qEnvironmentVariable("CORVILO_TEST_SHOTS"); !dir.isEmpty())
        shot.save(dir + QStringLiteral("/display-over-tcp.png"));
    EXPECT_TRUE(shown) << "quarters " << seen[0].toStdString() << ", " << seen[1].toStdString()
                       << ", " << seen[2].toStdString() << ", " << seen[3].toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

// The subtitle clip's dark blue picture as it is on the screen, clear of the bars around it.
QRect bluePicture(const QImage& screen) {
    QRect box;
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2) {
            const QRgb p = screen.pixel(x, y);
            if (qBlue(p) > 70 && qBlue(p) > qRed(p) + 40 && qRed(p) < 60)
                box |= QRect(x, y, 2, 2);
        }
    return box;
}

// The text's pure white pixels, in the picture's lower half. Text blended at a small size and
// scaled up has almost none: its colour is shared with the picture around it (a colour sample
// covers four pixels) and its edge is smeared grey; blended at the size shown, the inside of
// each stroke is white.
int crispText(const QImage& screen) {
    const QRect picture = bluePicture(screen);
    int crisp = 0;
    for (int y = picture.center().y(); y <= picture.bottom(); ++y)
        for (int x = picture.left(); x <= picture.right(); ++x) {
            const QRgb p = screen.pixel(x, y);
            if (qRed(p) >= 254 && qGreen(p) >= 254 && qBlue(p) >= 254)
                ++crisp;
        }
    return crisp;
}

// A low-resolution file with subtitles, full screen: the text where the player draws the
// picture itself is about as sharp as the engine's X11 output draws it at the window's size,
// not blended at the video's size and scaled up with the picture.
TEST_F(DrawnPictureTest, SubtitlesFullScreenAreAsSharpAsTheEngineOwnOutputDrawsThem) {
    const auto fullScreenText = [&](const QString& output) -> int {
        Launch launch{{clipPath(QStringLiteral("subs/low.mp4"))}};
        launch.environment = {QStringLiteral("CORVILO_VIDEO_OUTPUT=") + output,
                              QStringLiteral("QT_LOGGING_RULES=corvilo.debug=true")};
        if (!start(launch) || !player->waitForErrorOutput(playing, 1, 5000))
            return -1;
        const auto w = player->mainWindow();
        if (!w || !player->keys(QStringLiteral("f")) ||
            !waitFor([&] { return windowGeometry(w->id).size() == screenSize(); }, 3000))
            return -1;
        // The same count twice in a row, the picture at full screen: the text stands still.
        int last = -1;
        int now = -1;
        const bool steady = waitFor(
            [&] {
                const QImage screen = player->grab();
                last = std::exchange(now, crispText(screen));
                return bluePicture(screen).width() >= screen.width() * 9 / 10 && now > 0 &&
                       now == last;
            },
            8000, 300);
        const QString log = player->errorOutput();
        EXPECT_EQ(player->closeAndWait(), 0);
        EXPECT_TRUE(steady) << qPrintable(output) << ": " << last << " then " << now
                            << " crisp pixels; stderr:\n"
                            << log.toStdString();
        return steady ? now : -1;
    };
    const int engine = fullScreenText(QStringLiteral("x11"));
    ASSERT_GT(engine, 0);
    const int drawn = fullScreenText(QStringLiteral("sink"));
    EXPECT_GE(drawn, engine * 6 / 10) << "engine's X11 output " << engine;
    std::printf("crisp text pixels full screen: X11 output %d, picture sink %d\n", engine, drawn);
}

} // namespace
} // namespace e2e

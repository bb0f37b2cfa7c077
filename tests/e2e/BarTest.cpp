#include "Desktop.h"
#include "RecordedSound.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QThread>
#include <cstdlib>

namespace e2e {
namespace {

constexpr int barHeight = 36;
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// Clicks the main window's inside at (x, y), with y counted from the top of the bar.
void clickBar(Player& player, int x, int yInBar) {
    const QString id = player.mainWindow()->id;
    const int top = windowGeometry(id).height() - barHeight;
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), id, QString::number(x),
             QString::number(top + yInBar), QStringLiteral("click"), QStringLiteral("1")});
    // Away from the bar again, so no tooltip covers it in the next screenshot.
    runTool(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--window"), id,
                                        QStringLiteral("10"), QStringLiteral("10")});
}

// The bar as it is on the screen. The window's inside is asked of xwininfo, which gives
// its absolute position under the window manager's frame.
QImage barOf(Player& player) {
    const QString info = QString::fromUtf8(
        runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), player.mainWindow()->id}));
    QHash<QString, int> v;
    for (const QString& line : info.split(u'\n')) {
        const qsizetype colon = line.indexOf(u':');
        if (colon > 0)
            v.insert(line.left(colon).trimmed(), line.mid(colon + 1).trimmed().toInt());
    }
    const int x = v.value(QStringLiteral("Absolute upper-left X"));
    const int y = v.value(QStringLiteral("Absolute upper-left Y"));
    const int w = v.value(QStringLiteral("Width"));
    const int h = v.value(QStringLiteral("Height"));
    if (w <= 0 || h <= barHeight)
        return QImage();
    const QString crop =
        QStringLiteral("%1x%2+%3+%4").arg(w).arg(barHeight).arg(x).arg(y + h - barHeight);
    const QByteArray ppm =
        runTool(QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"), crop,
                 QStringLiteral("+repage"), QStringLiteral("ppm:-")});
    return QImage::fromData(ppm, "PPM").convertToFormat(QImage::Format_RGB32);
}

// Whether the button slot at x shows the skin image: its opaque middle is compared.
bool slotShows(const QImage& bar, int x, const char* png) {
    if (bar.isNull())
        return false;
    const QImage skin = QImage(QStringLiteral(":/png/%1.png").arg(QLatin1String(png)))
                            .convertToFormat(QImage::Format_ARGB32);
    if (skin.isNull())
        return false;
    for (int y = 10; y < 22; ++y)
        for (int sx = 10; sx < 26; ++sx) {
            const QRgb want = skin.pixel(sx, y);
            const QRgb got = bar.pixel(x + sx, 2 + y);
            if (qAlpha(want) != 255)
                continue;
            if (std::abs(qRed(want) - qRed(got)) > 3 || std::abs(qGreen(want) - qGreen(got)) > 3 ||
                std::abs(qBlue(want) - qBlue(got)) > 3)
                return false;
        }
    return true;
}

// Dark pixels of the time text above the time slider.
int textPixels(const QImage& bar) {
    int dark = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 149; x < bar.width() - 131; ++x)
            dark += qGray(bar.pixel(x, y)) < 0x70;
    return dark;
}

using BarTest = DesktopTest;

TEST_F(BarTest, PlayingShowsStopPauseAndTheTimeAndPauseButtonPauses) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    QImage bar;
    ASSERT_TRUE(waitFor(
        [&] {
            bar = barOf(*player);
            return slotShows(bar, 1, "IDB_STOP") && slotShows(bar, 38, "IDB_PAUSE");
        },
        3000, 100))
        << "Stop and Pause should show while playing";
    EXPECT_GT(textPixels(bar), 30) << "no time text";
    EXPECT_TRUE(slotShows(bar, 75, "IDB_PREV"));

    clickBar(*player, 38 + 18, 18);
    ASSERT_TRUE(player->waitForErrorOutput(paused, 1, 3000)) << player->errorOutput().toStdString();
    EXPECT_TRUE(waitFor([&] { return slotShows(barOf(*player), 38, "IDB_PLAY"); }, 2000))
        << "the slot should show Play once paused";
    EXPECT_EQ(player->closeAndWait(), 0);
}

// steps.mp4 is red, green, blue and white for 5 s each.
TEST_F(BarTest, ClickingTheTimeSliderNearItsRightEndSeeksThere) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("steps/steps.mp4"))}}));
    ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 3000));
    const int width = windowGeometry(player->mainWindow()->id).width();
    // The knob's centre runs from 149 + 6 to width - 132 - 6: 85 % of the way is 17 s.
    const int lo = 155, hi = width - 138;
    clickBar(*player, lo + (hi - lo) * 85 / 100, 22);
    EXPECT_TRUE(player->waitForColour(QStringLiteral("white"), 2000));
    EXPECT_EQ(player->closeAndWait(), 0);
}

// At twice the density the Play button is drawn from its twice-as-large image, pixel for
// pixel, not from the design-size one scaled up.
TEST_F(BarTest, AtScaleTwoThePlayButtonIsTheDoubledImage) {
    qputenv("QT_SCALE_FACTOR", "2");
    const bool started = start({});
    qunsetenv("QT_SCALE_FACTOR");
    ASSERT_TRUE(started);
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 3000));
    const QImage skin =
        QImage(QStringLiteral(":/png/IDB_PLAY@2x.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(skin.size(), QSize(72, 64));
    // The bar is 72 device pixels high; the Play slot 38 logical pixels in, 2 down.
    const auto matches = [&] {
        const QImage window = player->grab();
        if (window.height() < 72)
            return false;
        const QImage slot = window.copy(76, window.height() - 72 + 4, 72, 64);
        int compared = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 72; ++x) {
                const QRgb want = skin.pixel(x, y);
                if (qAlpha(want) != 255)
                    continue;
                const QRgb got = slot.pixel(x, y);
                if (std::abs(qRed(want) - qRed(got)) > 3 ||
                    std::abs(qGreen(want) - qGreen(got)) > 3 ||
                    std::abs(qBlue(want) - qBlue(got)) > 3)
                    return false;
                ++compared;
            }
        return compared > 1500;
    };
    EXPECT_TRUE(waitFor(matches, 3000, 200)) << "the Play slot is not the doubled image";
    EXPECT_EQ(player->closeAndWait(), 0);
}

// The time tip's pale ground; steps.mp4's colours are far from it.
bool tipGround(QRgb p) {
    return std::abs(qRed(p) - 0xFF) <= 8 && std::abs(qGreen(p) - 0xFF) <= 8 &&
           std::abs(qBlue(p) - 0xE1) <= 8;
}

// Where the time tip is in a screenshot: the box around the runs of its ground at least
// 16 pixels long. Empty when there is none.
QRect tipIn(const QImage& image) {
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            run = tipGround(image.pixel(x, y)) ? run + 1 : 0;
            if (run == 16)
                box |= QRect(x - 15, y, 16, 1);
            else if (run > 16)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

void moveIn(const QString& windowId, QPoint at) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QStringLiteral("--window"), windowId,
             QString::number(at.x()), QString::number(at.y())});
}

// Kept for a look when CORVILO_E2E_SHOTS names a folder.
void keepShot(const QImage& shot, const QString& name) {
    const QString folder = qEnvironmentVariable("CORVILO_E2E_SHOTS");
    if (!folder.isEmpty())
        shot.save(folder + u'/' + name + QStringLiteral(".png"));
}

// Over the time slider a tip just above the bar shows the time under the pointer; it goes
// when the pointer leaves. At twice the density it is twice as large, and in full screen it
// shows over the picture too.
TEST_F(BarTest, TheTimeUnderThePointerShowsOverTheSliderAndGoesWhenItLeaves) {
    const struct {
        const char* scale;
        bool fullScreen;
    } cases[] = {{"1", false}, {"2", false}, {"1", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("scale ") + c.scale + (c.fullScreen ? ", full screen" : ""));
        const int scale = QByteArray(c.scale).toInt();
        qputenv("QT_SCALE_FACTOR", c.scale);
        const bool started = start({{clipPath(QStringLiteral("steps/steps.mp4"))}});
        qunsetenv("QT_SCALE_FACTOR");
        ASSERT_TRUE(started);
        ASSERT_TRUE(player->waitForColour(QStringLiteral("red"), 3000));
        const QString id = player->mainWindow()->id;
        if (c.fullScreen) {
            ASSERT_TRUE(player->keys(QStringLiteral("f")));
            ASSERT_TRUE(
                waitFor([&] { return windowGeometry(id).size() == screenSize(); }, 3000, 100));
        }
        const QRect inside = windowGeometry(id);
        const int barTop = inside.height() - barHeight * scale;
        EXPECT_TRUE(tipIn(player->grab()).isEmpty()) << "a tip before the pointer came";

        // The slider runs from 149 logical pixels to 132 before the right edge, 16 to 28
        // pixels down the bar.
        const QPoint over(inside.width() / 2, barTop + 22 * scale);
        moveIn(id, over);
        QImage shot;
        QRect tip;
        EXPECT_TRUE(waitFor(
            [&] {
                shot = player->grab();
                tip = tipIn(shot);
                return !tip.isEmpty();
            },
            3000, 100))
            << "no tip over the time slider";
        keepShot(shot, QStringLiteral("seek-tip-scale%1%2")
                           .arg(scale)
                           .arg(c.fullScreen ? QStringLiteral("-full") : QString()));
        EXPECT_LT(tip.bottom(), barTop) << "above the bar";
        EXPECT_GT(tip.bottom(), barTop - 12 * scale) << "just above it";
        EXPECT_LE(tip.left(), over.x());
        EXPECT_GE(tip.right(), over.x());
        EXPECT_GE(tip.height(), 10 * scale);
        EXPECT_LE(tip.height(), 30 * scale);

        moveIn(id, QPoint(over.x() + 60 * scale, over.y()));
        EXPECT_TRUE(waitFor([&] { return tipIn(player->grab()).left() > tip.left() + 40 * scale; },
                            2000, 100))
            << "the tip follows the pointer";
        moveIn(id, QPoint(10, 10));
        EXPECT_TRUE(waitFor([&] { return tipIn(player->grab()).isEmpty(); }, 2000, 100))
            << "the tip stays after the pointer left";
        EXPECT_EQ(player->closeAndWait(), 0);
    }
}

using BarVolumeTest = RecordedSoundTest;

TEST_F(BarVolumeTest, ClickingTheVolumeTracksLeftEndSilences) {
    ASSERT_TRUE(startHearing(QStringLiteral("long.mp4")));
    EXPECT_EQ(soundDuring(500), true);

    const int width = windowGeometry(player->mainWindow()->id).width();
    clickBar(*player, width - 131, 20);
    QThread::msleep(300);
    EXPECT_EQ(soundDuring(500), false);
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

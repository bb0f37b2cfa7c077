/*
 * End-to-end checks of the player's main window as grabbed from the screen: the idle logo and grey
 * credit line, the browser opened from that line, the video picture replacing the logo, the logo
 * kept for a sound-only file, and mouse actions for the menu and full screen. Small pixel helpers
 * find the bounding box of lit pixels in a grab or measure how much of it is black. Each test
 * starts a player through DesktopTest, waits for its title or a line of its error output before
 * looking at it, and ends with closeAndWait expecting exit code 0.
 */
#include "Desktop.h"

#include "res/Product.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

namespace e2e {
namespace {

using VideoWindowTest = DesktopTest;

// Log lines for libvlc's playing and paused events; tests wait for them before grabbing or
// clicking, so the window already shows playback.
const QString playing = QStringLiteral("handleProc: libvlc_MediaPlayerPlaying");
const QString paused = QStringLiteral("handleProc: libvlc_MediaPlayerPaused");

// The credit line lives in the top strip; the logo below it.
constexpr int linkStrip = 30;

// Any channel above 40 counts as lit, so near-black pixels around the logo stay out of the boxes.
bool lit(QRgb p) {
    return qRed(p) > 40 || qGreen(p) > 40 || qBlue(p) > 40;
}

// Grows a union of 1x1 rectangles over every lit pixel, with both edges of area inclusive; the
// result stays empty when nothing in area is lit.
QRect litBox(const QImage& image, const QRect& area) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (lit(image.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// What is drawn in the upper three quarters of the window below the link strip.
QRect logoBox(const QImage& window) {
    // For a 640x480 window the area runs from y 30 to y 359 (height 360 - 30 = 330), so neither
    // the credit line in the strip nor anything in the bottom quarter counts.
    return litBox(window, QRect(0, linkStrip, window.width(), window.height() * 3 / 4 - linkStrip));
}

QRect linkBox(const QImage& window) {
    return litBox(window, QRect(0, 0, window.width(), linkStrip));
}

double blackShare(const QImage& image) {
    qint64 black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += lit(image.pixel(x, y)) ? 0 : 1;
    // A null grab has no pixels, so 0.0 is returned rather than dividing by zero.
    return image.isNull() ? 0.0 : double(black) / (double(image.width()) * image.height());
}

// The 316 x 155 logo, centred across and in the upper part down the window.
void expectLogoCentred(const QImage& window) {
    const QRect logo = logoBox(window);
    ASSERT_FALSE(logo.isEmpty()) << "no logo on screen";
    // The bounds allow for scaling: width 251 to 316, height 61 to 155, centre within 2 px of the
    // middle across and between 30% and 55% of the height down.
    EXPECT_NEAR(logo.center().x(), window.width() / 2, 2);
    EXPECT_GT(logo.width(), 250);
    EXPECT_LE(logo.width(), 316);
    EXPECT_GT(logo.height(), 60);
    EXPECT_LE(logo.height(), 155);
    EXPECT_GT(logo.center().y(), window.height() * 0.3);
    EXPECT_LT(logo.center().y(), window.height() * 0.55);
}

// Turns grab coordinates into screen coordinates for clicks; the origin when no main window is
// found.
QPoint windowOrigin(Player& player) {
    const auto w = player.mainWindow();
    return w ? windowGeometry(w->id).topLeft() : QPoint();
}

TEST_F(VideoWindowTest, IdleWindowShowsTheLogoAndTheCreditLine) {
    ASSERT_TRUE(start({}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 3000));
    const QImage shot = player->grab();
    ASSERT_FALSE(shot.isNull());
    expectLogoCentred(shot);

    const QRect link = linkBox(shot);
    ASSERT_FALSE(link.isEmpty()) << "no credit line";
    // The line sits 5 to 10 px below the top and ends 5 to 10 px before the right edge.
    EXPECT_GE(link.top(), 5);
    EXPECT_LE(link.top(), 10);
    EXPECT_LT(link.right(), shot.width() - 5);
    EXPECT_GE(link.right(), shot.width() - 10);
    EXPECT_GT(link.width(), 60);
    // Light grey at its brightest.
    QRgb grey = 0;
    // The brightest pixel is taken by green alone, then the red and blue checks require a neutral
    // grey.
    for (int y = link.top(); y <= link.bottom(); ++y)
        for (int x = link.left(); x <= link.right(); ++x)
            if (qGreen(shot.pixel(x, y)) > qGreen(grey))
                grey = shot.pixel(x, y);
    EXPECT_NEAR(qGreen(grey), 0xC0, 0x10);
    EXPECT_EQ(qRed(grey), qGreen(grey));
    EXPECT_EQ(qBlue(grey), qGreen(grey));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(VideoWindowTest, CreditLineOpensTheMakersSiteInTheBrowser) {
    // An opener that writes down what it was asked to open.
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString record = bin.filePath(QStringLiteral("opened"));
    // A fake xdg-open, put first on PATH through pathFirst, appends each argument on its own line
    // to the record file.
    QFile opener(bin.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" >>'%1'\n").arg(record).toUtf8());
    opener.close();
    opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    ASSERT_TRUE(start({.args = {}, .alsaConfig = {}, .pathFirst = bin.path()}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 3000));
    const QRect link = linkBox(player->grab());
    ASSERT_FALSE(link.isEmpty());
    clickAt(windowOrigin(*player) + link.center());

    QFile recorded(record);
    ASSERT_TRUE(waitFor([&] { return recorded.exists() && recorded.size() > 0; }, 3000))
        << "the browser was not asked";
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly));
    // Trimmed to drop the newline that printf adds.
    EXPECT_EQ(QString::fromUtf8(recorded.readAll()).trimmed(),
              QString::fromUtf16(product::makerUrl));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(VideoWindowTest, PictureReplacesTheLogo) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForErrorOutput(playing, 1, 3000));
    // The test pattern has hardly any black; the logo stands on black.
    EXPECT_TRUE(waitFor([&] { return blackShare(player->grabVideo()) < 0.3; }, 3000))
        << "black share " << blackShare(player->grabVideo());
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(VideoWindowTest, SoundWithoutPictureKeepsTheLogo) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("tone/tone.mp4"))}}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - tone.mp4"), 3000));
    QThread::msleep(500);
    expectLogoCentred(player->grab());
    // Two seconds of sound, then the player stops: the logo stays.
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo"), 5000));
    expectLogoCentred(player->grab());
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(VideoWindowTest, RightClickMenuPauses) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForErrorOutput(playing, 1, 3000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w && activate(w->id));
    // Activated first so the menu and the keys below go to this window; button 3 opens the
    // right-click menu.
    clickAt(windowGeometry(w->id).center(), 3);
    // A key before the menu shows would go to the window.
    ASSERT_TRUE(waitFor([&] { return popupShows(player->pid()); }, 15000, 50)) << "no menu showed";
    // Open, then Pause: Play is greyed while playing, and greyed items are skipped.
    for (const char* key : {"Down", "Down", "Return"})
        pressKeys(QString::fromLatin1(key));
    EXPECT_TRUE(player->waitForErrorOutput(paused, 1, 2000)) << "the menu did not pause; stderr:\n"
                                                             << player->errorOutput().toStdString();
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(VideoWindowTest, DoubleClickEntersAndLeavesFullScreen) {
    ASSERT_TRUE(start({{clipPath(QStringLiteral("long.mp4"))}}));
    ASSERT_TRUE(player->waitForErrorOutput(playing, 1, 3000));
    const auto w = player->mainWindow();
    ASSERT_TRUE(w);
    const QSize screen = screenSize();
    const QRect windowed = windowGeometry(w->id);
    // The window must start smaller than the screen, otherwise the full-screen size check would
    // pass with no change.
    ASSERT_NE(windowed.size(), screen);

    clickAt(windowed.center(), 1, 2);
    EXPECT_TRUE(waitFor([&] { return windowGeometry(w->id).size() == screen; }, 3000))
        << "full screen did not come";
    // Full screen covers the whole screen, so its centre is the screen's centre; the second double
    // click must bring back the exact earlier geometry.
    clickAt(QPoint(screen.width() / 2, screen.height() / 2), 1, 2);
    EXPECT_TRUE(waitFor([&] { return windowGeometry(w->id) == windowed; }, 3000))
        << "the window did not come back";
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

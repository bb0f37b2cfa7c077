#include "Desktop.h"

#include <QTemporaryDir>
#include <functional>

namespace e2e {
namespace {

// The bar is a light strip; the clips never are at the bottom of the picture.
bool barShownAtBottom(const QImage& inside) {
    if (inside.height() < 40)
        return false;
    const QImage strip =
        inside.copy(inside.width() * 2 / 5, inside.height() - 34, inside.width() / 5, 12);
    return colourName(strip) == QStringLiteral("white") || qGray(strip.pixel(0, 0)) > 170;
}

std::string describe(const QRect& r) {
    return QStringLiteral("%1x%2+%3+%4")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x())
        .arg(r.y())
        .toStdString();
}

void moveMouse(const QPoint& to) {
    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())});
}

class LayoutTest : public DesktopTest {
protected:
    QString mainId() {
        const auto w = player->mainWindow();
        return w ? w->id : QString();
    }
    bool waitForInside(const std::function<bool(const QRect&)>& ok, int timeoutMs = 3000) {
        return waitFor([&] { return ok(windowGeometry(mainId())); }, timeoutMs, 100);
    }
    QTemporaryDir config; // a first run: no placement remembered
};

TEST_F(LayoutTest, FirstRunIsCentredAtItsDefaultSizeAndKeepsItsMinimum) {
    ASSERT_TRUE(start({.args = {}, .configHome = config.path()}));
    const QSize screen = screenSize();
    ASSERT_TRUE(waitForInside([](const QRect& r) { return r.size() == QSize(672, 456); }))
        << "client " << windowGeometry(mainId()).width() << "x"
        << windowGeometry(mainId()).height();
    const QRect inside = windowGeometry(mainId());
    // The window is placed before the window manager frames it, so the frame's title bar
    // moves the inside down a little from the true centre.
    EXPECT_NEAR(inside.center().x(), screen.width() / 2, 4);
    EXPECT_NEAR(inside.center().y(), screen.height() / 2, 24);

    runTool(QStringLiteral("xdotool"),
            {QStringLiteral("windowsize"), mainId(), QStringLiteral("300"), QStringLiteral("200")});
    EXPECT_TRUE(waitForInside([](const QRect& r) { return r.size() == QSize(480, 336); }))
        << "client " << windowGeometry(mainId()).width() << "x"
        << windowGeometry(mainId()).height();
    EXPECT_EQ(player->closeAndWait(), 0);
}

// A screen smaller than the first window (here made so by the scale: 640 x 512 and 427 x 341
// logical pixels): the window, frame and title bar included, stays on it, at the minimum
// where the screen holds the minimum.
TEST_F(LayoutTest, FirstRunFitsASmallScreen) {
    const struct {
        const char* scale;
        QSize leastInside; // device pixels
    } cases[] = {{"2", {2 * 480, 2 * (300 + 36)}}, {"3", {1, 1}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        QTemporaryDir firstRun;
        qputenv("QT_SCALE_FACTOR", c.scale);
        const bool started = start({.args = {}, .configHome = firstRun.path()});
        qunsetenv("QT_SCALE_FACTOR");
        ASSERT_TRUE(started);
        // A logical pixel is 3 device pixels at scale 3, and the screen's 1280 of them are
        // no whole number of logical ones: Qt's rounding may leave a pixel over an edge.
        const int rounding = 2;
        const QRect screen =
            QRect(QPoint(0, 0), screenSize()).adjusted(-rounding, -rounding, rounding, rounding);
        const auto fits = [&] {
            const QRect frame = frameGeometry(mainId());
            const QRect inside = windowGeometry(mainId());
            return screen.contains(frame) && frame.contains(inside) && frame != inside &&
                   inside.width() >= c.leastInside.width() &&
                   inside.height() >= c.leastInside.height();
        };
        EXPECT_TRUE(waitFor(fits, 4000, 100)) << "frame " << describe(frameGeometry(mainId()))
                                              << ", inside " << describe(windowGeometry(mainId()));
        EXPECT_TRUE(holdsFor(fits, 600)) << "and stays so";
        EXPECT_EQ(player->closeAndWait(), 0);
    }
}

// steps.mp4 starts red for five seconds; long.mp4 is a moving test pattern.
TEST_F(LayoutTest, FullScreenCoversTheScreenHidesTheBarAtRestAndComesBack) {
    ASSERT_TRUE(
        start({.args = {clipPath(QStringLiteral("long.mp4"))}, .configHome = config.path()}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - long.mp4"), 3000));
    ASSERT_TRUE(waitForInside([](const QRect& r) { return r.size() == QSize(672, 456); }));
    const QRect windowed = windowGeometry(mainId());
    const QSize screen = screenSize();

    ASSERT_TRUE(player->keys(QStringLiteral("f")));
    ASSERT_TRUE(waitForInside([&](const QRect& r) { return r == QRect(QPoint(0, 0), screen); }))
        << "full screen should cover the whole screen";
    EXPECT_TRUE(waitFor([&] { return barShownAtBottom(player->grab()); }, 2000, 100))
        << "the bar sits at the bottom when full screen starts";

    // At rest for five seconds the bar hides and the picture reaches the bottom edge.
    moveMouse(QPoint(screen.width() / 2, screen.height() / 3));
    EXPECT_TRUE(waitFor([&] { return !barShownAtBottom(player->grab()); }, 8000, 250))
        << "the bar should hide itself after the mouse rests";
    const QImage hidden = player->grab();
    EXPECT_TRUE(waitFor([&] { return player->grab() != hidden; }, 2000, 100))
        << "playback goes on in full screen";

    // A mouse move brings it back.
    moveMouse(QPoint(screen.width() / 2 + 40, screen.height() / 3 + 40));
    EXPECT_TRUE(waitFor([&] { return barShownAtBottom(player->grab()); }, 2000, 100))
        << "moving the mouse should show the bar again";

    ASSERT_TRUE(player->keys(QStringLiteral("Escape")));
    EXPECT_TRUE(waitForInside([&](const QRect& r) { return r == windowed; }))
        << "leaving full screen restores the window as it was";
    EXPECT_TRUE(barShownAtBottom(player->grab()));
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo - long.mp4"));
    EXPECT_EQ(player->closeAndWait(), 0);
}

// walk/ holds three 20 s clips: the next one outlasts the checks below.
TEST_F(LayoutTest, FullScreenBarKeepsHidingAndShowingAfterNext) {
    ASSERT_TRUE(
        start({.args = {clipPath(QStringLiteral("walk/a.mp4"))}, .configHome = config.path()}));
    ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - a.mp4"), 3000));
    const QSize screen = screenSize();
    ASSERT_TRUE(player->keys(QStringLiteral("f")));
    ASSERT_TRUE(waitForInside([&](const QRect& r) { return r == QRect(QPoint(0, 0), screen); }));
    moveMouse(QPoint(screen.width() / 2, screen.height() / 3));
    ASSERT_TRUE(waitFor([&] { return !barShownAtBottom(player->grab()); }, 8000, 250))
        << "the bar should hide itself after the mouse rests";

    // A file that reports no position yet is not skipped: press until the title moves on.
    ASSERT_TRUE(waitFor(
        [&] {
            return player->keys(QStringLiteral("Page_Down")) &&
                   player->waitForTitle(QStringLiteral("Corvilo - b.mp4"), 500);
        },
        3000, 0));
    moveMouse(QPoint(screen.width() / 2 + 40, screen.height() / 3 + 40));
    EXPECT_TRUE(waitFor([&] { return barShownAtBottom(player->grab()); }, 2000, 100))
        << "after Next a mouse move should still bring the bar back";
    EXPECT_TRUE(waitFor([&] { return !barShownAtBottom(player->grab()); }, 8000, 250))
        << "and rest should still hide it";
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(LayoutTest, AMaximisedWindowComesBackMaximisedFromFullScreen) {
    ASSERT_TRUE(
        start({.args = {clipPath(QStringLiteral("long.mp4"))}, .configHome = config.path()}));
    ASSERT_TRUE(waitForInside([](const QRect& r) { return r.size() == QSize(672, 456); }));
    // As a person would, only once the window is up with its frame and focus.
    ASSERT_TRUE(activate(mainId()));
    const QRect windowed = windowGeometry(mainId());
    const QSize screen = screenSize();

    // A double click on the title bar maximises under openbox.
    clickAt(QPoint(windowed.center().x(), windowed.top() - 9), 1, 2);
    ASSERT_TRUE(waitForInside([&](const QRect& r) { return r.width() == screen.width(); }))
        << "the window should be maximised";
    const QRect maximised = windowGeometry(mainId());

    ASSERT_TRUE(player->keys(QStringLiteral("f")));
    ASSERT_TRUE(waitForInside([&](const QRect& r) { return r == QRect(QPoint(0, 0), screen); }));
    ASSERT_TRUE(player->keys(QStringLiteral("Escape")));
    EXPECT_TRUE(waitForInside([&](const QRect& r) { return r == maximised; }))
        << "leaving full screen should end maximised";

    // Restoring from there gives back the normal window.
    clickAt(QPoint(maximised.center().x(), maximised.top() - 9), 1, 2);
    EXPECT_TRUE(waitForInside([&](const QRect& r) { return r == windowed; }))
        << describe(windowGeometry(mainId())) << " instead of " << describe(windowed);
    EXPECT_EQ(player->closeAndWait(), 0);
}

} // namespace
} // namespace e2e

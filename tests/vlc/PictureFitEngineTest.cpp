#include "Waiting.h"
#include "playback/VlcPlayer.h"
#include "ui/PictureFit.h"

#include <QMutex>
#include <QRegularExpression>
#include <QWidget>
#include <QWindow>
#include <cstdarg>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>
#include <vlc/vlc.h>

namespace {

constexpr int startMs = 5000;
QMutex convertedMutex;

// Writes down the sizes the engine's converter makes pictures for the plain X11 output.
void noteConvertedSize(void* data, int, const libvlc_log_t*, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    static const QRegularExpression toRgb(QStringLiteral(R"(-> (\d+)x(\d+) .*chroma: RV32)"));
    const auto m = toRgb.match(QString::fromUtf8(text));
    if (!m.hasMatch())
        return;
    const QMutexLocker lock(&convertedMutex);
    static_cast<std::vector<QSize>*>(data)->push_back(
        QSize(m.captured(1).toInt(), m.captured(2).toInt()));
}

// The render window's arithmetic against the engine itself: the picture the engine makes for
// a window is as wide as reckoned, and in the window the player gives it the width is even.
TEST(PictureFitWithTheEngine, TheEnginesPictureIsAsWideAsReckonedAndEvenInTheWindowGiven) {
    QWidget top;
    top.resize(420, 320);
    QWidget render(&top);
    render.setAttribute(Qt::WA_NativeWindow);
    render.setStyleSheet(QStringLiteral("background: black"));
    top.show();
    ASSERT_TRUE(waitFor([&] { return top.windowHandle()->isExposed(); }, startMs));

    std::vector<QSize> converted;
    const auto lastWidth = [&] {
        const QMutexLocker lock(&convertedMutex);
        return converted.empty() ? 0 : converted.back().width();
    };
    VlcPlayer engine;
    engine.output = platform::VideoOutput::x11;
    ASSERT_TRUE(engine.initialize(nullptr));
    libvlc_log_set(engine.instance, noteConvertedSize, &converted);
    render.setGeometry(0, 0, 400, 300);
    engine.setWindow(&render);
    ASSERT_TRUE(engine.openMedia(clipPath("long.mp4")));
    engine.play();
    ASSERT_TRUE(waitFor([&] { return !engine.pictureShape().isEmpty(); }, startMs));
    const PictureShape shape = engine.pictureShape();
    EXPECT_EQ(shape, (PictureShape{160, 120, 1, 1}));

    const struct {
        const char* name;
        QRect area;
    } cases[] = {
        {"as tall as the window: 161.3 wide", {0, 0, 400, 121}},
        {"as wide as the window", {0, 0, 161, 300}},
    };
    for (const auto& c : cases) {
        render.setGeometry(c.area);
        const int reckoned = fit::fittedWidth(shape, c.area.size());
        ASSERT_EQ(reckoned % 2, 1) << c.name;
        EXPECT_TRUE(waitFor([&] { return lastWidth() == reckoned; }, startMs))
            << c.name << ": " << lastWidth() << " against " << reckoned;

        const QRect given = fit::evenFit(shape, c.area);
        render.setGeometry(given);
        EXPECT_TRUE(waitFor([&] { return lastWidth() == reckoned - 1; }, startMs))
            << c.name << ": " << lastWidth() << " in " << given.width() << "x" << given.height();
    }
    engine.release(); // no more log lines from here on
}

} // namespace

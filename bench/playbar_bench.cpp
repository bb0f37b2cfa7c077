// Times the control bar's reaction to a time-changed event: updateTime on a bar 1280
// pixels wide, with the redraw into the compose buffer and the paint of the slider columns
// on the window (offscreen platform) counted in.

#include "platform/AppGlobals.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "ui/PlayBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <cstdio>
#include <ctime>

namespace {

// CPU time of this thread: other programs on a busy machine do not count.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

LRESULT quietProc(QWidget*, UINT, WPARAM, LPARAM) {
    return 0;
}

// Counts the paints of the bar's children: a time change must not repaint a button.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    constexpr int width = 1280;
    constexpr int calls = 10'000;
    constexpr std::int64_t length = 2 * 3600 * 1000;
    // The engine reports the time about four times a second.
    constexpr std::int64_t step = 250;

    mainWindow = platform::createWindow(quietProc, QStringLiteral("bench"));
    playLogic = new PlayLogic;
    PlayBar* bar = PlayBar::instance();
    if (bar == nullptr || !bar->create(mainWindow)) {
        std::fprintf(stderr, "no control bar\n");
        return 1;
    }
    bar->setupFont();
    mainWindow->resize(width, 720);
    mainWindow->show();
    bar->hwnd->setGeometry(0, 720 - bar->getBarHeight(), width, bar->getBarHeight());
    QCoreApplication::processEvents();

    PaintCounter counter;
    for (QObject* child : bar->hwnd->children())
        child->installEventFilter(&counter);

    // Without an engine updateTime shows the values it holds; they move as playback would.
    bar->totalMs = length;
    QElapsedTimer timer;
    timer.start();
    double cpu = threadCpuUs();
    for (int i = 0; i < calls; ++i) {
        bar->elapsedMs = std::int64_t(i) * step;
        bar->updateTime();
        QCoreApplication::processEvents();
    }
    const double meanUs = (threadCpuUs() - cpu) / calls;
    const double wallUs = static_cast<double>(timer.nsecsElapsed()) / 1e3 / calls;

    // The redraw alone, without the paint that presents it.
    cpu = threadCpuUs();
    for (int i = 0; i < calls; ++i) {
        bar->elapsedMs = std::int64_t(i) * step;
        bar->updateTime();
    }
    const double drawUs = (threadCpuUs() - cpu) / calls;
    QCoreApplication::processEvents();

    std::printf("updateTime on a %d-pixel bar, %d calls: mean %.1f us of CPU a call (target "
                "< 50 us; %.1f us wall clock), %.1f us of it drawing into the buffer; button "
                "repaints %d\n",
                width, calls, meanUs, wallUs, drawUs, counter.paints);

    PlayBar::deleteInstance();
    delete playLogic;
    platform::destroyWindow(mainWindow);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return meanUs < 50.0 && counter.paints == 0 ? 0 : 2;
}

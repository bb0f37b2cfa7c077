/*
 * Handles the main window's messages. Commands are looked up in a table of ids, then read as
 * track, speed or chapter menu picks; anything else goes to the default procedure. Each timer tick
 * refreshes the caption, the cursor, the controller, the bar and the desktop services, in that
 * order. Closing first asks the advertising library, then stops playback and tears down. Teardown
 * unhooks the views from the controller before it deletes the bar, and deletes the controller
 * last.
 */
#include "app/MainWindow.h"

#include "app/AboutBox.h"
#include "app/Advertising.h"
#include "app/DesktopServices.h"
#include "app/Layout.h"
#include "app/RemoteControl.h"
#include "platform/AppGlobals.h"
#include "platform/Dialog.h"
#include "platform/PathBytes.h"
#include "platform/Resources.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "playback/TrackPick.h"
#include "res/Product.h"
#include "res/resource.h"
#include "settings/HandOff.h"
#include "ui/ChapterMenu.h"
#include "ui/PlayBar.h"
#include "ui/PlayWnd.h"
#include "ui/SpeedMenu.h"

#include <QApplication>
#include <QPainter>
#include <optional>

namespace {

// Pairs a menu or accelerator id with a function that takes no arguments; the templates below turn
// controller calls into such functions.
struct Command {
    int id;
    void (*run)();
};

// Runs f on the controller when there is one.
template <auto f> void onController() {
    // Without a controller the command is dropped without a word.
    if (playLogic != nullptr)
        f(*playLogic);
}

// The bar shows the button of the mode the window is in now.
template <auto f> void thenUpdateButtons() {
    // The action runs first, so the bar shows the state it left behind.
    f();
    if (playBar != nullptr)
        playBar->updateButtons();
}

// onCommand searches this table in order, and the first entry with a matching id runs.
const Command commandTable[] = {
    {IDM_ABOUT, showAboutBox},
    {ID_OPEN, chooseFile},
    {ID_EXIT, [] { platform::postMessage(mainWindow, WM_CLOSE, 0, 0); }},
    {ID_FULLSCREEN, thenUpdateButtons<[] {
         if (!fullScreen)
             enterFullScreen();
         else
             leaveFullScreen();
     }>},
    {ID_LEAVE_FULLSCREEN, thenUpdateButtons<leaveFullScreen>},
    {ID_PLAY, onController<[](PlayLogic& p) { p.togglePlay(); }>},
    {ID_PAUSE, onController<[](PlayLogic& p) { p.pause(); }>},
    {ID_STOP, onController<[](PlayLogic& p) { p.stop(); }>},
    {ID_CLOSE, closeFile},
    {ID_MUTE, onController<[](PlayLogic& p) { p.toggleMute(); }>},
    {ID_FORWARD, onController<[](PlayLogic& p) { p.seekStep(+1); }>},
    {ID_PREVIOUS, onController<[](PlayLogic& p) { p.skip(-1); }>},
    {ID_NEXT, onController<[](PlayLogic& p) { p.skip(+1); }>},
    {ID_BACKWARD, onController<[](PlayLogic& p) { p.seekStep(-1); }>},
    {ID_VOLUME_UP, onController<[](PlayLogic& p) { p.stepVolume(+1); }>},
    {ID_VOLUME_DOWN, onController<[](PlayLogic& p) { p.stepVolume(-1); }>},
    {ID_NEXT_AUDIO_TRACK, onController<[](PlayLogic& p) { p.stepAudioTrack(); }>},
    {ID_NEXT_SUBTITLES, onController<[](PlayLogic& p) { p.stepSubtitles(); }>},
    {ID_SPEED_UP, onController<[](PlayLogic& p) { p.stepSpeed(+1); }>},
    {ID_SPEED_DOWN, onController<[](PlayLogic& p) { p.stepSpeed(-1); }>},
    {ID_SPEED_NORMAL, onController<[](PlayLogic& p) { p.resetSpeed(); }>},
    {ID_NEXT_FRAME, onController<[](PlayLogic& p) { p.stepFrame(+1); }>},
    {ID_PREVIOUS_FRAME, onController<[](PlayLogic& p) { p.stepFrame(-1); }>},
    {ID_SNAPSHOT, onController<[](PlayLogic& p) { p.takeSnapshot(); }>},
    {ID_NEXT_CHAPTER, onController<[](PlayLogic& p) { p.stepChapter(+1); }>},
    {ID_PREVIOUS_CHAPTER, onController<[](PlayLogic& p) { p.stepChapter(-1); }>},
};

LRESULT onCommand(QWidget* window, WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    for (const Command& command : commandTable) {
        if (command.id == id) {
            command.run();
            return 0;
        }
    }
    // The items of the track menus carry their track and file.
    if (const std::optional<TrackPick> pick = trackPickOf(id, lParam)) {
        if (playLogic != nullptr)
            playLogic->chooseTrack(*pick);
        return 0;
    }
    if (const std::optional<double> rate = speedStepOf(id)) {
        if (playLogic != nullptr)
            playLogic->setSpeed(*rate);
        return 0;
    }
    // The chapter items carry the file they were offered for.
    if (const std::optional<ChapterPick> chapter = chapterPickOf(id, lParam)) {
        if (playLogic != nullptr)
            playLogic->chooseChapter(chapter->load, chapter->index);
        return 0;
    }
    return platform::defWindowProc(window, WM_COMMAND, wParam, lParam);
}

void onTimer() {
    // Renewing the caption each tick lets it follow state changes that no buttons refresh
    // reported.
    updateTitle();
    if (playWnd != nullptr)
        playWnd->autoHideCursor();
    if (playLogic != nullptr)
        playLogic->timerProc();
    if (playBar != nullptr)
        playBar->autoHide();
    // This runs last, so the bus sees the state the controller and the bar reached in this tick.
    refreshDesktopServices();
}

} // namespace

LRESULT mainWndProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE: {
        const QIcon icon = platform::loadIcon(QStringLiteral("IDI_PLAYER"));
        window->setWindowIcon(icon);
        QApplication::setWindowIcon(icon); // the About box shows it too
        return 0;
    }
    case WM_DESTROY:
        // Ends the event loop with code 0, which the entry returns after exitApp.
        QCoreApplication::exit(0);
        return 0;
    case WM_MOVE:
        // Each move renews the remembered placement; capturePlacement itself skips full screen and
        // switches.
        capturePlacement();
        return 0;
    case WM_SIZE:
        // When the window manager has changed full screen on its own, the mode follows it first,
        // so the bar's button matches.
        if (followWindowState() && playBar != nullptr)
            playBar->updateButtons();
        // A minimised window keeps its layout, but its placement is still offered to
        // capturePlacement.
        if (wParam != SIZE_MINIMIZED)
            layoutWindows();
        capturePlacement();
        return 0;
    case WM_PAINT:
        if (QPainter* painter = platform::beginPaint(window))
            painter->fillRect(window->rect(), Qt::black);
        return 0;
    case WM_CLOSE:
        closeMainWindow();
        return 0;
    case WM_ERASEBKGND:
        // Here wParam carries the painter; eraseBackground ignores a null one.
        eraseBackground(reinterpret_cast<QPainter*>(wParam));
        return 0;
    case WM_COMMAND:
        return onCommand(window, wParam, lParam);
    case WM_TIMER:
        onTimer();
        return 0;
    case WM_DROPFILES:
        onDropFiles(reinterpret_cast<const platform::DropFiles*>(wParam));
        return 0;
    case WM_APP_REMOTE:
        return onRemoteMessage(wParam, lParam);
    case WM_APP_PROBE:
        return WM_APP_PROBE;
    case WM_APP_NEWFILE:
        openHandedOffFile();
        return 0;
    default:
        return platform::defWindowProc(window, message, wParam, lParam);
    }
}

void updateTitle() {
    if (!platform::isWindow(mainWindow))
        return;
    MediaPlayer* engine = playLogic != nullptr ? playLogic->mediaPlayer : nullptr;
    // Without an engine the state counts as nothing special, so the caption is the product name
    // alone.
    const int state = engine != nullptr ? engine->getState() : stateNothingSpecial;
    const QString name =
        playLogic != nullptr ? platform::pathForDisplay(playLogic->fileName) : QString();
    QString caption = QString::fromUtf16(product::displayName);
    // The file's name is added only while it plays or is paused; when stopped, or when the name is
    // empty, the caption is the bare product name.
    if ((state == statePlaying || state == statePaused) && !name.isEmpty())
        caption = QStringLiteral("%1 - %2").arg(caption, name);
    platform::setWindowText(mainWindow, caption);
}

void chooseFile() {
    const QString path = platform::chooseOpenFile(mainWindow, QStringLiteral("Select File"),
                                                  QString::fromUtf16(product::openFilter));
    if (!path.isEmpty() && playLogic != nullptr)
        playLogic->openFile(path);
}

void closeFile() {
    // A paused file stays paused.
    if (playLogic != nullptr && playLogic->mediaPlayer != nullptr &&
        playLogic->mediaPlayer->isPlaying())
        playLogic->stop();
}

void eraseBackground(QPainter* painter) {
    if (painter != nullptr && platform::isWindow(mainWindow))
        painter->fillRect(mainWindow->rect(), Qt::black);
}

void onDropFiles(const platform::DropFiles* drop) {
    // Only the first dropped file is opened. Its path is passed whole: cutting a long path
    // short would name some other file.
    if (drop == nullptr || drop->paths.isEmpty())
        return;
    const QString path = drop->paths.first();
    if (!path.isEmpty() && playLogic != nullptr)
        playLogic->openFile(path);
}

void closeMainWindow() {
    // A result of 2 keeps the window open and playing. Any other value goes on closing, including
    // the 0 that comes back when the library or its function is missing.
    if (showAdvertising(mainWindow) == 2)
        return;
    // Taken before the window goes, so the next start shows it here again.
    capturePlacement();
    if (platform::isWindow(mainWindow))
        mainWindow->hide();
    if (playLogic != nullptr)
        playLogic->stop();
    teardown();
    // mainWindow is cleared before the window is destroyed, so code that reaches it through the
    // global during destruction finds null and its isWindow checks fail.
    QWidget* window = mainWindow;
    mainWindow = nullptr;
    platform::destroyWindow(window);
}

void teardown() {
    // The timer goes first, so no tick reaches the children or the controller while they are torn
    // down below.
    if (platform::isWindow(mainWindow) && timerId != 0)
        mainWindow->killTimer(timerId);
    timerId = 0;
    // The desktop services stop before the controller is deleted, since their refresh reads
    // playLogic.
    stopDesktopServices();
    if (playWnd != nullptr) {
        playWnd->destroyWindows();
        playWnd = nullptr;
    }
    PlayWnd::deleteInstance();
    // The controller drops its pointer to the static controls before the bar they forward to is
    // deleted.
    if (playLogic != nullptr)
        playLogic->controlsView = nullptr;
    playBar = nullptr;
    PlayBar::deleteInstance();
    if (playLogic != nullptr) {
        playLogic->destroyEngine();
        delete playLogic;
        playLogic = nullptr;
    }
}

#include "app/Layout.h"

#include "platform/AppGlobals.h"
#include "platform/Window.h"
#include "platform/WindowPlacement.h"
#include "ui/PlayBar.h"
#include "ui/PlayWnd.h"
#include "ui/WindowToolkit.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

bool firstLayout = true;
// Full screen took the window from another screen; leaving it places the window back.
bool movedForFullScreen = false;

// The client the work area of the window's screen holds with the window's frame around it
// (none known before the window is shown: it is fitted again once framed).
QSize largestClient() {
    const QScreen* screen = mainWindow->screen();
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return {};
    const QRect frame = mainWindow->frameGeometry();
    const QRect client = mainWindow->geometry();
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    return largestClientSize(screen->availableGeometry().size(), margins);
}

QWidget* barWindow() {
    return playBar != nullptr && platform::isWindow(playBar->hwnd) ? playBar->hwnd : nullptr;
}

} // namespace

void resetLayout() {
    firstLayout = true;
}

void layoutWindows() {
    if (!layoutEnabled || !platform::isWindow(mainWindow))
        return;
    QWidget* bar = barWindow();
    const bool barWasVisible = bar != nullptr && !bar->isHidden();
    const int barHeight = playBar != nullptr ? playBar->getBarHeight() : 0;
    const int barSpace = barSpaceFor(fullScreen, barWasVisible, barHeight);
    const QSize largest = largestClient();
    if (firstLayout && !placementValid) {
        const QSize first = firstClientSize(barSpace, largest);
        setClientSize(mainWindow, first.width(), first.height());
        centerWindow(mainWindow);
        // The frame comes later, from the window manager: the window is fitted once more
        // when it is known, so that its title bar and its bar stay on a small screen.
        platform::fitOnScreensOnceFramed(mainWindow);
    }
    firstLayout = false;

    QSize client = mainWindow->size();
    const QSize wanted = wantedClientSize(client, barSpace, fullScreen, largest);
    if (wanted != client) {
        setClientSize(mainWindow, wanted.width(), wanted.height());
        client = mainWindow->size();
    }
    const ChildPlacement placed = placeChildren(client, barSpace, barHeight);
    if (playWnd != nullptr && platform::isWindow(playWnd->hwnd)) {
        playWnd->hwnd->setGeometry(placed.video);
        playWnd->hwnd->show();
    }
    if (bar == nullptr)
        return;
    bar->setGeometry(placed.bar);
    if (barWasVisible || !fullScreen)
        bar->show();
    if (fullScreen)
        playBar->armAutoHide();
    else
        playBar->disarmAutoHide();
}

void enterFullScreen() {
    if (fullScreen || !platform::isWindow(mainWindow))
        return;
    // The window as it is seen now, its frame known, is the one to come back to.
    capturePlacement();
    fullScreen = true;
    layoutEnabled = false;
    QScreen* primary = QGuiApplication::primaryScreen();
    movedForFullScreen = primary != nullptr && mainWindow->screen() != primary;
    if (movedForFullScreen) {
        // Full screen covers the primary screen: a window elsewhere is brought there first.
        mainWindow->showNormal();
        if (QWindow* handle = mainWindow->windowHandle())
            handle->setScreen(primary);
        mainWindow->setGeometry(primary->availableGeometry());
    }
    // A maximised window stays maximised under its full screen, so the window manager keeps
    // the normal size it would restore to.
    mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowFullScreen);
    layoutEnabled = true;
    layoutWindows();
}

void leaveFullScreen() {
    if (!fullScreen || !platform::isWindow(mainWindow))
        return;
    fullScreen = false;
    layoutEnabled = false;
    // The window manager gives the window back its place from before full screen, maximised
    // included; placing it ourselves as well would race with that. Only a window that full
    // screen took from another screen is placed back.
    mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowFullScreen);
    if (movedForFullScreen && placementValid)
        platform::setWindowPlacement(mainWindow, mainPlacement);
    movedForFullScreen = false;
    layoutEnabled = true;
    layoutWindows();
}

bool followWindowState() {
    // The window manager has the last word: switches in quick succession can leave the
    // window in another state than the one last asked for, and the mode follows the window
    // so that the next F does what the screen shows.
    if (!layoutEnabled || !platform::isWindow(mainWindow))
        return false;
    const bool shown = mainWindow->isFullScreen();
    if (shown == fullScreen)
        return false;
    fullScreen = shown;
    movedForFullScreen = false;
    return true;
}

void capturePlacement() {
    // In full screen, during start-up and during a switch nothing is captured, so the
    // placement always describes the window as it was last seen windowed.
    if (fullScreen || !layoutEnabled || !platform::isWindow(mainWindow))
        return;
    placementValid = platform::getWindowPlacement(mainWindow, &mainPlacement);
}

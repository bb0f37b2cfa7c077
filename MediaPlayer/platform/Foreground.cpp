/*
 * Raises and activates a window, first clearing only its minimized flag so its other window states
 * stay.
 */
#include "platform/Foreground.h"

#include "platform/Window.h"

#include <QWidget>

namespace platform {

void bringToFront(QWidget* window) {
    if (!isWindow(window))
        return;
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

} // namespace platform

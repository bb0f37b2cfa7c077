#include "platform/Display.h"

#include <QWidget>
#include <QtGlobal>

namespace platform {

void preferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

std::uint32_t nativeWindowId(QWidget* window) {
    return window != nullptr ? static_cast<std::uint32_t>(window->winId()) : 0;
}

} // namespace platform

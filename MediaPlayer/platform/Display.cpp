#include "platform/Display.h"

#include <QLibrary>
#include <QWidget>
#include <QtGlobal>

namespace platform {
namespace {

// The few libxcb calls needed, resolved at run time: Qt's X11 plugin loads the same
// library, so no build-time dependency is added for one probe.
using Connect = void* (*)(const char* display, int* screen);
using HasError = int (*)(void* connection);
using Disconnect = void (*)(void* connection);

} // namespace

bool usesX11() {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.isEmpty() || platform.startsWith("xcb");
}

void preferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

bool displayReachable() {
    if (!usesX11())
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return false;
    QLibrary xcb(QStringLiteral("xcb"), 1);
    auto connect = reinterpret_cast<Connect>(xcb.resolve("xcb_connect"));
    auto hasError = reinterpret_cast<HasError>(xcb.resolve("xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<Disconnect>(xcb.resolve("xcb_disconnect"));
    if (connect == nullptr || hasError == nullptr || disconnect == nullptr)
        return true; // let Qt try and tell
    void* connection = connect(nullptr, nullptr);
    const bool ok = connection != nullptr && hasError(connection) == 0;
    if (connection != nullptr)
        disconnect(connection);
    return ok;
}

std::uint32_t nativeWindowId(QWidget* window) {
    return window != nullptr ? static_cast<std::uint32_t>(window->winId()) : 0;
}

} // namespace platform

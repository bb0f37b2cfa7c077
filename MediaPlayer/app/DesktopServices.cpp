/*
 * Holds the bus media player service and the screen saver hold between start and stop, each in a
 * function-local pointer. Without a session bus neither is made, and the null checks make refresh
 * and stop do nothing.
 */
#include "app/DesktopServices.h"

#include "app/MprisService.h"
#include "platform/AppGlobals.h"
#include "platform/ScreenSaver.h"
#include "playback/PlayLogic.h"
#include "res/Product.h"

#include <QDBusConnection>
#include <memory>

namespace {

std::unique_ptr<MprisService>& mpris() {
    static std::unique_ptr<MprisService> service;
    return service;
}

std::unique_ptr<ScreenSaver>& screenSaver() {
    static std::unique_ptr<ScreenSaver> saver;
    return saver;
}

} // namespace

void startDesktopServices() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    mpris() = std::make_unique<MprisService>(bus);
    screenSaver() = std::make_unique<ScreenSaver>(bus, QString::fromUtf16(product::displayName),
                                                  QStringLiteral("Playing a video"));
}

void refreshDesktopServices() {
    if (mpris() != nullptr)
        mpris()->refresh();
    if (screenSaver() != nullptr)
        screenSaver()->hold(playLogic != nullptr && playLogic->keepsScreenOn());
}

void stopDesktopServices() {
    if (screenSaver() != nullptr)
        screenSaver()->release();
    // Both pointers are emptied, so refreshes after a stop do nothing until a new start builds
    // them again.
    screenSaver().reset();
    mpris().reset();
}

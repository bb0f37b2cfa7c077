/*
 * Sends web addresses to a test hook when one is set, otherwise to the desktop's URL opener.
 */
#include "platform/Browser.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {

// A function-local static, so it is built on first use whatever the order of static
// initialization.
std::function<bool(const QString&)>& openHook() {
    static std::function<bool(const QString&)> hook;
    return hook;
}

} // namespace

bool openUrl(const QString& address) {
    if (openHook())
        return openHook()(address);
    return QDesktopServices::openUrl(QUrl(address));
}

void setOpenUrlHook(std::function<bool(const QString&)> hook) {
    openHook() = std::move(hook);
}

} // namespace platform

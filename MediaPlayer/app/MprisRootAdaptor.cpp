/*
 * Serves the root MPRIS interface. The identity properties come from the product's constants, and
 * Raise and Quit are posted to the main window so that they run there on its turn; with no main
 * window both do nothing.
 */
#include "app/MprisRootAdaptor.h"

#include "app/MprisService.h"
#include "app/RemoteControl.h"
#include "res/Product.h"
#include "res/resource.h"

// The service becomes the Qt parent, so the adaptor lives as long as the service and its interface
// is exported on the object the service registers.
MprisRootAdaptor::MprisRootAdaptor(MprisService* service) : QDBusAbstractAdaptor(service) {}

QString MprisRootAdaptor::identity() const {
    return QString::fromUtf16(product::displayName);
}

QString MprisRootAdaptor::desktopEntry() const {
    return QString::fromUtf16(product::desktopId);
}

QStringList MprisRootAdaptor::supportedUriSchemes() const {
    return {QStringLiteral("file")};
}

QStringList MprisRootAdaptor::supportedMimeTypes() const {
    return {QStringLiteral("video/mp4")};
}

void MprisRootAdaptor::Raise() {
    postRemote(RemoteAction::raise);
}

// ID_EXIT goes through the same WM_COMMAND path a menu or key uses, so it runs whatever that
// command does.
void MprisRootAdaptor::Quit() {
    postCommand(ID_EXIT);
}

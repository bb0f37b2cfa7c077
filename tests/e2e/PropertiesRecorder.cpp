/*
 * Subscribes to PropertiesChanged on the MPRIS object of the given service and bus, keeping each
 * changed-property map of the Player interface in arrival order for changes() to hand out.
 */
#include "PropertiesRecorder.h"

namespace e2e {

bool PropertiesRecorder::listenOn(QDBusConnection bus, const QString& service) {
    return bus.connect(service, QStringLiteral("/org/mpris/MediaPlayer2"),
                       QStringLiteral("org.freedesktop.DBus.Properties"),
                       QStringLiteral("PropertiesChanged"), this,
                       SLOT(changed(QString, QVariantMap, QStringList)));
}

void PropertiesRecorder::changed(const QString& interface, const QVariantMap& properties,
                                 const QStringList&) {
    // Changes of any other interface are dropped, and the invalidated names are ignored.
    if (interface == QStringLiteral("org.mpris.MediaPlayer2.Player"))
        received.push_back(properties);
}

} // namespace e2e

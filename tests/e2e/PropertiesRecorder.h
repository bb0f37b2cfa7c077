#pragma once

// Records the PropertiesChanged signals a player sends on a test bus.

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <vector>

namespace e2e {

class PropertiesRecorder : public QObject {
    Q_OBJECT

public:
    bool listenOn(QDBusConnection bus, const QString& service);
    // Every change of the Player interface received so far, oldest first.
    const std::vector<QVariantMap>& changes() const { return received; }

private slots:
    void changed(const QString& interface, const QVariantMap& properties,
                 const QStringList& invalidated);

private:
    std::vector<QVariantMap> received;
};

} // namespace e2e

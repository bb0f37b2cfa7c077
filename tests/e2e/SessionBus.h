#pragma once

// A private session bus for one test: its own dbus-daemon, the address handed to the
// player through the environment, and the test's own connection to it.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace e2e {

class SessionBus {
public:
    SessionBus() = default;
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // Starts the daemon, connects to it and points DBUS_SESSION_BUS_ADDRESS at it for the
    // programs the test starts from now on.
    bool start(int timeoutMs = 5000);
    QString address() const { return busAddress; }
    QDBusConnection connection() const;

    // A method call through gdbus, as another program on the desktop would make it.
    // Returns gdbus's output; ok tells whether the call succeeded.
    QString call(const QString& service, const QString& method, const QStringList& args = {},
                 bool* ok = nullptr) const;
    // A property read on the test's own connection; invalid when the read fails.
    QVariant property(const QString& service, const QString& interface, const QString& name) const;
    QStringList names() const;

private:
    QProcess daemon;
    QString busAddress;
    QString connectionName;
    QByteArray oldAddress;
    bool hadAddress = false;
};

} // namespace e2e

/*
 * Runs a private dbus-daemon for a test, opens a Qt connection to it named after the daemon's
 * process id, and points DBUS_SESSION_BUS_ADDRESS at it so that processes started afterwards use
 * it. start must succeed before connection, call, property or names are used. Destruction
 * disconnects, stops the daemon and restores the earlier environment value.
 */
#include "SessionBus.h"

#include "Desktop.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>

namespace e2e {

SessionBus::~SessionBus() {
    if (!connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName);
    if (daemon.state() != QProcess::NotRunning) {
        daemon.terminate();
        // terminate asks the daemon to stop; kill follows only if it has not ended within 2 s.
        if (!daemon.waitForFinished(2000)) {
            daemon.kill();
            daemon.waitForFinished(2000);
        }
    }
    // Puts back the value saved by start, or unsets the variable when none was set.
    if (hadAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", oldAddress);
    else
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

bool SessionBus::start(int timeoutMs) {
    daemon.setStandardErrorFile(QProcess::nullDevice());
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    if (!daemon.waitForStarted(timeoutMs))
        return false;
    QDeadlineTimer deadline(timeoutMs);
    // --print-address=1 writes the address as one line to standard output. The loop waits for that
    // whole line and fails at the deadline or if the daemon exits first; a 100 ms read timeout
    // alone only loops again.
    while (!daemon.canReadLine()) {
        if (deadline.hasExpired() || !daemon.waitForReadyRead(100)) {
            if (deadline.hasExpired() || daemon.state() == QProcess::NotRunning)
                return false;
        }
    }
    busAddress = QString::fromUtf8(daemon.readLine()).trimmed();
    connectionName = QStringLiteral("test-bus-%1").arg(daemon.processId());
    if (!QDBusConnection::connectToBus(busAddress, connectionName).isConnected())
        return false;
    // The environment changes only once the connection works, so a failed start leaves it as it
    // was.
    hadAddress = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
    oldAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    return true;
}

QDBusConnection SessionBus::connection() const {
    return QDBusConnection(connectionName);
}

QString SessionBus::call(const QString& service, const QString& method, const QStringList& args,
                         bool* ok) const {
    QStringList all = {QStringLiteral("call"),
                       QStringLiteral("--address"),
                       busAddress,
                       QStringLiteral("--dest"),
                       service,
                       QStringLiteral("--object-path"),
                       QStringLiteral("/org/mpris/MediaPlayer2"),
                       QStringLiteral("--method"),
                       method};
    all += args;
    // Goes through the gdbus tool with the daemon's explicit address rather than the Qt
    // connection; ok is passed on to runTool.
    return QString::fromUtf8(runTool(QStringLiteral("gdbus"), all, 5000, ok)).trimmed();
}

QVariant SessionBus::property(const QString& service, const QString& interface,
                              const QString& name) const {
    QDBusMessage get = QDBusMessage::createMethodCall(
        service, QStringLiteral("/org/mpris/MediaPlayer2"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = connection().call(get, QDBus::Block, 3000);
    // An error reply or a reply without arguments gives an invalid QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return QVariant();
    QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
    // Maps arrive still marshalled.
    if (value.canConvert<QDBusArgument>())
        value = qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
    return value;
}

QStringList SessionBus::names() const {
    return connection().interface()->registeredServiceNames().value();
}

} // namespace e2e

#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

// Keeps the screen saver off while held, through the session's org.freedesktop.ScreenSaver
// service. Calls never block the window, except the final release. Without a bus or a
// service it does nothing, and says nothing.
class ScreenSaver : public QObject {
public:
    ScreenSaver(const QDBusConnection& bus, const QString& appName, const QString& reason);
    ~ScreenSaver() override;
    ScreenSaver(const ScreenSaver&) = delete;
    ScreenSaver& operator=(const ScreenSaver&) = delete;

    // Asks for the inhibition to be held or let go; repeated calls are cheap.
    void hold(bool on);
    // Lets go at once and waits (a bounded time) until the service has been told.
    void release();
    bool held() const { return cookieHeld; }

    static constexpr int callTimeoutMs = 2000;

private:
    void sync();
    void takeInhibitReply();
    void unInhibit(bool wait);

    QDBusConnection bus;
    QString appName;
    QString reason;
    bool wanted = false;
    // The service refused or is missing; not asked again until the next hold.
    bool refused = false;
    bool cookieHeld = false;
    uint cookie = 0;
    QDBusPendingCallWatcher* pending = nullptr;
};

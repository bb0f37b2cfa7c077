#pragma once

// A stand-in for the desktop's screen saver service on a test bus: it hands out cookies
// for Inhibit, takes them back on UnInhibit and counts both. It answers from a thread of
// its own, so a test that blocks (waiting for the player to exit, say) still gets the
// player's calls answered, as a separate service process would.

#include <QDBusConnection>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThread>

namespace e2e {

class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    ~FakeScreenSaver() override;

    // Starts its thread and takes the service name and its object on the bus.
    bool serveOn(QDBusConnection bus);

    // Inhibitions handed out and not yet taken back.
    int held() const;
    int inhibitCalls() const;
    int unInhibitCalls() const;
    // Who asked, one entry a call.
    QStringList callers() const;

public slots:
    uint Inhibit(const QString& application, const QString& reason);
    void UnInhibit(uint cookie);

private:
    QThread thread;
    mutable QMutex mutex;
    QSet<uint> active;
    QStringList applications;
    uint nextCookie = 7001;
    int inhibits = 0;
    int unInhibits = 0;
};

} // namespace e2e

/*
 * Answers the screen saver's Inhibit and UnInhibit calls on a test bus from a thread of its own,
 * and keeps counts that a test reads from its own thread, so each slot and getter holds the one
 * mutex. Each Inhibit hands out the next cookie, counting up, and held reports the cookies not yet
 * taken back.
 */
#include "FakeScreenSaver.h"

namespace e2e {

FakeScreenSaver::~FakeScreenSaver() {
    // Stops the event loop and waits for the thread to end, so no bus call runs while the members
    // are destroyed.
    thread.quit();
    thread.wait();
}

bool FakeScreenSaver::serveOn(QDBusConnection bus) {
    // The object is moved before the thread starts and before it goes on the bus, so every call is
    // delivered on that thread.
    moveToThread(&thread);
    thread.start();
    return bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"));
}

int FakeScreenSaver::held() const {
    const QMutexLocker lock(&mutex);
    return static_cast<int>(active.size());
}

int FakeScreenSaver::inhibitCalls() const {
    const QMutexLocker lock(&mutex);
    return inhibits;
}

int FakeScreenSaver::unInhibitCalls() const {
    const QMutexLocker lock(&mutex);
    return unInhibits;
}

QStringList FakeScreenSaver::callers() const {
    const QMutexLocker lock(&mutex);
    return applications;
}

uint FakeScreenSaver::Inhibit(const QString& application, const QString& reason) {
    const QMutexLocker lock(&mutex);
    applications << application + QStringLiteral(": ") + reason;
    ++inhibits;
    active.insert(nextCookie);
    return nextCookie++;
}

void FakeScreenSaver::UnInhibit(uint cookie) {
    const QMutexLocker lock(&mutex);
    ++unInhibits;
    active.remove(cookie);
}

} // namespace e2e

/*
 * Holds the screen saver inhibition through asynchronous Inhibit calls. hold records what is
 * wanted; sync compares that with the cookie state and issues at most one call at a time. The
 * reply handler stores the cookie or marks a refusal, then syncs again. release drains a pending
 * Inhibit so its cookie can be returned with a blocking UnInhibit.
 */
#include "platform/ScreenSaver.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString service = QStringLiteral("org.freedesktop.ScreenSaver");
const QString path = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString interface = QStringLiteral("org.freedesktop.ScreenSaver");

} // namespace

ScreenSaver::ScreenSaver(const QDBusConnection& b, const QString& name, const QString& why)
    : bus(b), appName(name), reason(why) {}

ScreenSaver::~ScreenSaver() {
    release();
}

void ScreenSaver::hold(bool on) {
    // The same request again costs only this comparison.
    if (on == wanted)
        return;
    wanted = on;
    // A new hold clears an earlier refusal, so the service is asked once more.
    if (on)
        refused = false;
    sync();
}

void ScreenSaver::release() {
    wanted = false;
    if (pending != nullptr) {
        // An Inhibit on its way would otherwise leave a hold behind.
        QDBusPendingCall call = *pending;
        // Deleting the watcher first keeps its finished signal from also reaching
        // takeInhibitReply.
        delete pending;
        pending = nullptr;
        // The call was made with callTimeoutMs, so this wait is bounded; an error reply leaves no
        // cookie to return.
        call.waitForFinished();
        const QDBusPendingReply<uint> reply = call;
        if (!reply.isError()) {
            cookie = reply.value();
            cookieHeld = true;
        }
    }
    if (cookieHeld)
        unInhibit(true);
}

void ScreenSaver::sync() {
    if (pending != nullptr || !bus.isConnected())
        return; // the reply handler syncs again
    if (wanted && !cookieHeld && !refused) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Inhibit"));
        call << appName << reason;
        pending = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeoutMs), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this] { takeInhibitReply(); });
    } else if (!wanted && cookieHeld) {
        unInhibit(false);
    }
}

void ScreenSaver::takeInhibitReply() {
    const QDBusPendingReply<uint> reply = *pending;
    // deleteLater, because this runs inside the watcher's own finished signal.
    pending->deleteLater();
    pending = nullptr;
    if (reply.isError()) {
        refused = true;
    } else {
        cookie = reply.value();
        cookieHeld = true;
    }
    sync();
}

void ScreenSaver::unInhibit(bool wait) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("UnInhibit"));
    call << cookie;
    // The state is cleared before sending, so held() turns false whatever the service answers.
    cookieHeld = false;
    cookie = 0;
    if (wait)
        bus.call(call, QDBus::Block, callTimeoutMs);
    else
        bus.asyncCall(call, callTimeoutMs);
}

/*
 * Publishes the player on a D-Bus connection as an MPRIS player and keeps the bus in step with it.
 * The constructor attaches both adaptors, registers the object path, claims the shared name or a
 * per-process one, and takes a first snapshot of the properties. Each refresh() rebuilds the
 * property map through playerProperties(), sends PropertiesChanged for the keys that differ from
 * the snapshot, and infers Seeked from how far the position moved against the time that passed.
 * All state is read from the global playLogic and its engine, either of which may be null.
 */
#include "app/MprisService.h"

#include "app/MprisPlayerAdaptor.h"
#include "app/MprisRootAdaptor.h"
#include "platform/AppGlobals.h"
#include "platform/FileUri.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "res/Product.h"

#include <QCoreApplication>
#include <QDBusMessage>

namespace {

// The three PlaybackStatus strings; refresh compares statuses against these same values.
const QString playing = QStringLiteral("Playing");
const QString paused = QStringLiteral("Paused");
const QString stopped = QStringLiteral("Stopped");
// Key of the Position property, which is taken out of every snapshot so that position changes
// reach the bus only through Seeked.
const QString position = QStringLiteral("Position");

MediaPlayer* engine() {
    return playLogic != nullptr ? playLogic->mediaPlayer : nullptr;
}

int engineState() {
    MediaPlayer* e = engine();
    return e != nullptr ? e->getState() : 0;
}

QString statusOf(int state) {
    if (state == statePlaying)
        return playing;
    return state == statePaused ? paused : stopped;
}

// Dots become slashes, so an id such as a.b.c yields /a/b/c/Track/ followed by the track number.
QString trackPrefix() {
    // Track ids must not live under /org/mpris; the player's own id names the place.
    return u'/' + QString::fromUtf16(product::desktopId).replace(u'.', u'/') +
           QStringLiteral("/Track/");
}

} // namespace

// Without a connection nothing is registered and name stays empty, so registered() is false and
// both refresh and the destructor do nothing.
MprisService::MprisService(const QDBusConnection& b) : bus(b) {
    if (!bus.isConnected())
        return;
    new MprisRootAdaptor(this);
    new MprisPlayerAdaptor(this);
    if (!bus.registerObject(objectPath, this))
        return;
    const QString base =
        QStringLiteral("org.mpris.MediaPlayer2.") + QString::fromUtf16(product::busName);
    const QString instance =
        base + QStringLiteral(".instance%1").arg(QCoreApplication::applicationPid());
    // The shared name is tried first; the pid-suffixed one, such as the base followed by
    // .instance4242, is used only when another process holds the shared name.
    for (const QString& wanted : {base, instance}) {
        if (bus.registerService(wanted)) {
            name = wanted;
            break;
        }
    }
    // If neither name could be had, the object path is withdrawn again and name stays empty, so
    // the service counts as unregistered.
    if (name.isEmpty()) {
        bus.unregisterObject(objectPath);
        return;
    }
    // This first snapshot is what later refreshes compare against; Position leaves it and is kept
    // in milliseconds, microseconds divided by 1000.
    told = playerProperties();
    toldPositionMs = told.take(position).toLongLong() / 1000;
    toldStatus = told.value(QStringLiteral("PlaybackStatus")).toString();
    // Calling trackId here also numbers a file that is already open, so the first refresh sees the
    // same track.
    toldTrack = trackId();
    sinceTold.start();
}

MprisService::~MprisService() {
    if (!registered())
        return;
    bus.unregisterService(name);
    bus.unregisterObject(objectPath);
}

// Numbers each change of file path: a path unlike the last one seen increments trackNumber, and
// the same path keeps its id. Opening A, then B, then A again gives 1, 2, 3. With no file it
// returns the MPRIS NoTrack path and leaves the counter alone.
QDBusObjectPath MprisService::trackId() {
    if (playLogic == nullptr || playLogic->filePath.isEmpty())
        return QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack"));
    if (playLogic->filePath != trackPath) {
        trackPath = playLogic->filePath;
        ++trackNumber;
    }
    return QDBusObjectPath(trackPrefix() + QString::number(trackNumber));
}

std::int64_t MprisService::lengthMs() const {
    MediaPlayer* e = engine();
    // A negative engine length is reported as 0, which callers treat as no known length.
    return e != nullptr ? std::max<std::int64_t>(e->getLength(), 0) : 0;
}

QVariantMap MprisService::playerProperties() {
    const int state = engineState();
    // Length and time are read only while playing or paused, so a stopped engine reports 0 for
    // both and CanSeek is false.
    const bool active = state == statePlaying || state == statePaused;
    const bool hasFile = playLogic != nullptr && !playLogic->filePath.isEmpty();
    const std::int64_t length = active ? lengthMs() : 0;
    const std::int64_t time = active ? std::max<std::int64_t>(engine()->getTime(), 0) : 0;
    const bool canSkip = playLogic != nullptr && playLogic->canSkip();

    QVariantMap metadata;
    metadata.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(trackId()));
    if (hasFile) {
        metadata.insert(QStringLiteral("xesam:title"), playLogic->fileName);
        metadata.insert(QStringLiteral("xesam:url"),
                        platform::uriFromLocalFile(playLogic->filePath));
        // MPRIS lengths and positions are microseconds; the engine's milliseconds are multiplied
        // by 1000, so 90000 ms becomes 90000000.
        if (length > 0)
            metadata.insert(QStringLiteral("mpris:length"), qlonglong(length * 1000));
    }
    // Muted reports 0 instead of the stored level; otherwise 0 to 100 maps to 0.0 to 1.0, so 75
    // gives 0.75.
    double volume = 0.0;
    if (playLogic != nullptr && !playLogic->muted)
        volume = playLogic->volume / 100.0;

    return {
        {QStringLiteral("PlaybackStatus"), statusOf(state)},
        {QStringLiteral("Rate"), playLogic != nullptr ? playLogic->currentSpeed() : 1.0},
        {QStringLiteral("MinimumRate"), PlaybackSpeed::minimum},
        {QStringLiteral("MaximumRate"), PlaybackSpeed::maximum},
        {QStringLiteral("Metadata"), metadata},
        {QStringLiteral("Volume"), volume},
        {position, qlonglong(time * 1000)},
        {QStringLiteral("CanGoNext"), canSkip},
        {QStringLiteral("CanGoPrevious"), canSkip},
        {QStringLiteral("CanPlay"), hasFile},
        {QStringLiteral("CanPause"), hasFile},
        {QStringLiteral("CanSeek"), length > 0},
        {QStringLiteral("CanControl"), true},
    };
}

void MprisService::refresh() {
    if (!registered())
        return;
    QVariantMap now = playerProperties();
    // Position leaves the map before the comparison, so a moving position alone never sends
    // PropertiesChanged.
    const std::int64_t positionMs = now.take(position).toLongLong() / 1000;
    // The file's time runs at the speed, faster or slower than the clock, at the one it had
    // or has now.
    const double rate = std::max(told.value(QStringLiteral("Rate"), 1.0).toDouble(),
                                 now.value(QStringLiteral("Rate")).toDouble());
    QVariantMap changed;
    // A key missing from told reads as an invalid QVariant, so it counts as changed.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (told.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    told = now;
    if (!changed.isEmpty()) {
        QDBusMessage signal = QDBusMessage::createSignal(
            objectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("PropertiesChanged"));
        // PropertiesChanged takes the interface name, the changed values and a list of invalidated
        // names, here always empty.
        signal << playerInterface << changed << QStringList();
        bus.send(signal);
    }

    // A jump back, or forward beyond the time that passed, is a seek; a position that lags
    // behind the clock is not.
    const QString status = now.value(QStringLiteral("PlaybackStatus")).toString();
    const QDBusObjectPath track = trackId();
    // A seek is judged only when the same track was playing or paused at both refreshes; a new
    // file or a stop just sets a new baseline.
    if (status != stopped && toldStatus != stopped && track == toldTrack) {
        // Told at 10000 ms while playing at rate 1.5, then 2000 ms later: passed is 3000, so a
        // position below 9000 or above 14000 is a seek.
        const std::int64_t passed =
            toldStatus == playing ? std::int64_t(double(sinceTold.elapsed()) * rate) : 0;
        if (positionMs < toldPositionMs - seekToleranceMs ||
            positionMs > toldPositionMs + passed + seekToleranceMs) {
            QDBusMessage seeked =
                QDBusMessage::createSignal(objectPath, playerInterface, QStringLiteral("Seeked"));
            seeked << qlonglong(positionMs * 1000);
            bus.send(seeked);
        }
    }
    // The baseline moves on every refresh, seek or not, so the next check measures from here.
    toldStatus = status;
    toldTrack = track;
    toldPositionMs = positionMs;
    sinceTold.restart();
}

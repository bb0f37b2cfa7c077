#include "app/MprisPlayerAdaptor.h"

#include "app/MprisService.h"
#include "app/RemoteControl.h"
#include "platform/AppGlobals.h"
#include "platform/FileSystem.h"
#include "platform/FileUri.h"
#include "playback/PlayLogic.h"
#include "res/resource.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QPointer>
#include <algorithm>
#include <cmath>

MprisPlayerAdaptor::MprisPlayerAdaptor(MprisService* owner)
    : QDBusAbstractAdaptor(owner), service(owner) {}

QVariant MprisPlayerAdaptor::property(const QString& name) const {
    return service->playerProperties().value(name);
}

QString MprisPlayerAdaptor::playbackStatus() const {
    return property(QStringLiteral("PlaybackStatus")).toString();
}

double MprisPlayerAdaptor::rate() const {
    return property(QStringLiteral("Rate")).toDouble();
}

void MprisPlayerAdaptor::setRate(double value) {
    // The bus's rules make 0 a Pause, the speed left as it is.
    if (value == 0.0) {
        Pause();
        return;
    }
    if (!(value >= PlaybackSpeed::minimum && value <= PlaybackSpeed::maximum))
        return;
    postRemoteCall([value] {
        if (playLogic != nullptr)
            playLogic->setSpeed(value);
    });
}

double MprisPlayerAdaptor::minimumRate() const {
    return PlaybackSpeed::minimum;
}

double MprisPlayerAdaptor::maximumRate() const {
    return PlaybackSpeed::maximum;
}

QVariantMap MprisPlayerAdaptor::metadata() const {
    return property(QStringLiteral("Metadata")).toMap();
}

double MprisPlayerAdaptor::volume() const {
    return property(QStringLiteral("Volume")).toDouble();
}

void MprisPlayerAdaptor::setVolume(double value) {
    // Not a number says nothing. The player's volume goes from 0 to 100: below silence is
    // silence and louder than full is full, infinities included.
    if (std::isnan(value))
        return;
    postRemote(RemoteAction::setVolume, std::lround(std::clamp(value, 0.0, 1.0) * 100));
}

qlonglong MprisPlayerAdaptor::position() const {
    return property(QStringLiteral("Position")).toLongLong();
}

bool MprisPlayerAdaptor::canGoNext() const {
    return property(QStringLiteral("CanGoNext")).toBool();
}

bool MprisPlayerAdaptor::canGoPrevious() const {
    return property(QStringLiteral("CanGoPrevious")).toBool();
}

bool MprisPlayerAdaptor::canPlay() const {
    return property(QStringLiteral("CanPlay")).toBool();
}

bool MprisPlayerAdaptor::canPause() const {
    return property(QStringLiteral("CanPause")).toBool();
}

bool MprisPlayerAdaptor::canSeek() const {
    return property(QStringLiteral("CanSeek")).toBool();
}

bool MprisPlayerAdaptor::canControl() const {
    return true;
}

void MprisPlayerAdaptor::Next() {
    postCommand(ID_NEXT);
}

void MprisPlayerAdaptor::Previous() {
    postCommand(ID_PREVIOUS);
}

void MprisPlayerAdaptor::Pause() {
    postCommand(ID_PAUSE);
}

void MprisPlayerAdaptor::PlayPause() {
    postCommand(ID_PLAY);
}

void MprisPlayerAdaptor::Stop() {
    postCommand(ID_STOP);
}

void MprisPlayerAdaptor::Play() {
    postRemote(RemoteAction::play);
}

void MprisPlayerAdaptor::Seek(qlonglong offset) {
    postRemote(RemoteAction::seekBy, offset / 1000);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& trackId, qlonglong position) {
    if (position < 0)
        return;
    // Checked in turn with the requests before it: an open sent just before has then brought
    // the file the track id names. A position meant for another file is ignored; one past the
    // end too, when the file's length is known, which for a file that starts is once it plays.
    QPointer<MprisService> owner(service);
    postRemoteCall([owner, trackId, position] {
        if (owner != nullptr && trackId == owner->trackId())
            onRemoteMessage(WPARAM(RemoteAction::setPosition), LPARAM(position));
    });
}

void MprisPlayerAdaptor::OpenUri(const QString& uri, const QDBusMessage& message) {
    // Checked here, before anything stops: a request that cannot be met is answered with an
    // error and leaves the playing file playing.
    const auto refuse = [&](const char* error, const QString& text) {
        message.setDelayedReply(true);
        service->connection().send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.") + QLatin1String(error), text));
    };
    const auto path = platform::localFileFromUri(uri);
    if (!path || playLogic == nullptr || !playLogic->playList.isSupported(*path))
        return refuse("NotSupported",
                      QStringLiteral("Only file URIs of mp4 files on this machine can be opened"));
    if (!platform::isReadableFile(*path))
        return refuse("FileNotFound", QStringLiteral("Cannot read the file"));
    if (!postRemoteOpen(*path))
        return refuse("LimitsExceeded", QStringLiteral("Too many files are waiting to be opened"));
}

#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <cstdint>

// The player on the session bus as an MPRIS media player: owns the name
// org.mpris.MediaPlayer2.corvilo (or one with an instance suffix when that is taken) and
// serves the root and Player interfaces through its two adaptors. It reads the player's
// state from the controller and tells the bus what changed at each refresh.
class MprisService : public QObject {
public:
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");

    explicit MprisService(const QDBusConnection& bus);
    ~MprisService() override;
    MprisService(const MprisService&) = delete;
    MprisService& operator=(const MprisService&) = delete;

    // True when both the name and the object are on the bus.
    bool registered() const { return !name.isEmpty(); }
    QString serviceName() const { return name; }
    QDBusConnection connection() const { return bus; }

    // Compares the player with what the bus was last told and sends PropertiesChanged for
    // what differs, and Seeked when the position jumped.
    void refresh();

    // The Player interface's properties as they are now, Position included.
    QVariantMap playerProperties();
    // The id of the current file; a new file gets a new id.
    QDBusObjectPath trackId();
    std::int64_t lengthMs() const;

    // How far the position may stray from the expected one before it counts as a seek.
    static constexpr std::int64_t seekToleranceMs = 1000;

private:
    QDBusConnection bus;
    QString name;
    QVariantMap told; // without Position, which the bus is not told of
    QString trackPath;
    std::uint32_t trackNumber = 0;
    QString toldStatus;
    QDBusObjectPath toldTrack;
    std::int64_t toldPositionMs = 0;
    QElapsedTimer sinceTold;
};

/*
 * Declares the root MPRIS interface: fixed capability flags, the player's identity and desktop
 * entry, the URI schemes and MIME types it accepts, and the Raise and Quit slots, which the bus
 * exposes as methods.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

class MprisService;

// org.mpris.MediaPlayer2: who the player is, Raise and Quit.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit CONSTANT)
    Q_PROPERTY(bool CanRaise READ canRaise CONSTANT)
    Q_PROPERTY(bool HasTrackList READ hasTrackList CONSTANT)
    Q_PROPERTY(QString Identity READ identity CONSTANT)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry CONSTANT)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes CONSTANT)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes CONSTANT)

public:
    // The adaptor's parent is the service, which deletes it.
    explicit MprisRootAdaptor(MprisService* service);

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    // The service registers only this adaptor and the Player one, so no TrackList interface exists
    // to back a true value.
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    QStringList supportedUriSchemes() const;
    // These match what the Player's OpenUri accepts: only local file URIs of mp4 files.
    QStringList supportedMimeTypes() const;

public slots:
    void Raise();
    // The normal close sequence, as the window's close button runs it.
    void Quit();
};

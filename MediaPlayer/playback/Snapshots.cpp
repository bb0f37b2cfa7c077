/*
 * Saves the picture the engine shows as a PNG in the user's pictures folder, named after the file
 * and the playing position, and reports the outcome through the tell callback. take checks the
 * engine's state and asks it to grab a picture. The grab's callback encodes and writes the file on
 * the engine's thread, then queues finish onto the application's thread. A shared pointer to this
 * object, nulled on destruction, lets a late result find the object gone. The playing counter,
 * raised by forget, marks results for an earlier file so they are dropped, and pending allows one
 * snapshot at a time.
 */
#include "playback/Snapshots.h"

#include "platform/PathBytes.h"
#include "platform/SnapshotFile.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayListData.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageWriter>
#include <QMetaObject>
#include <cstdio>

Snapshots::Snapshots(std::function<void(const QString&)> tell)
    : tell(std::move(tell)), self(std::make_shared<Snapshots*>(this)) {}

// A result still queued on another thread then finds no object and does nothing.
Snapshots::~Snapshots() {
    *self = nullptr;
}

QString Snapshots::baseName(const QString& path) {
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot at index 0 is not taken as an extension: ".mp4" stays whole, while ".clip.mkv" gives
    // ".clip".
    return dot > 0 ? name.left(dot) : name;
}

// For example, ms 3723004 gives "01-02-03.004", and copy 2 adds " (2)" before ".png".
QString Snapshots::fileName(const QString& base, std::int64_t ms, int copy, int maxBytes) {
    ms = std::max<std::int64_t>(ms, 0);
    const QString time = QStringLiteral("%1-%2-%3.%4")
                             .arg(ms / 3600000, 2, 10, QChar(u'0'))
                             .arg(ms / 60000 % 60, 2, 10, QChar(u'0'))
                             .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
                             .arg(ms % 1000, 3, 10, QChar(u'0'));
    const QString tail = u' ' + time + (copy > 1 ? QStringLiteral(" (%1)").arg(copy) : QString()) +
                         QStringLiteral(".png");
    // A leading dot would hide the picture in its folder.
    qsizetype dots = 0;
    while (dots < base.size() && base[dots] == u'.')
        ++dots;
    // Cut whole characters off the base until the name fits.
    QString cut = base.mid(dots);
    // Room left for the base in path bytes; if the tail alone is too long, room is negative and
    // the loop cuts the base to empty.
    const qsizetype room = maxBytes - platform::pathBytes(tail).size();
    // Two units are chopped when the last is a low surrogate after a high one, so a pair is never
    // split.
    while (!cut.isEmpty() && platform::pathBytes(cut).size() > room)
        cut.chop(cut.size() > 1 && cut.back().isLowSurrogate() &&
                         cut[cut.size() - 2].isHighSurrogate()
                     ? 2
                     : 1);
    return cut + tail;
}

QString Snapshots::folder() {
    return platform::picturesFolder() + QStringLiteral("/Corvilo");
}

void Snapshots::take(MediaPlayer* engine, const QString& path, std::int64_t ms) {
    if (pending)
        return;
    // A null engine counts as nothing playing.
    const int state = engine != nullptr ? engine->getState() : stateNothingSpecial;
    if (path.isEmpty() || (state != statePlaying && state != statePaused)) {
        finish({}, QStringLiteral("no file is playing"));
        return;
    }
    if (!engine->hasVideo()) {
        finish({}, QStringLiteral("the file has no picture"));
        return;
    }
    const QString base = baseName(path);
    const QString into = folder();
    const std::weak_ptr<Snapshots*> back = self;
    // Identifies the file this snapshot belongs to; if forget runs before the result arrives,
    // playing no longer matches and finish ignores it.
    const std::uint64_t file = playing;
    // Runs on the engine's thread: the picture is encoded and written there too.
    auto save = [back, file, base, ms, into](GrabbedPicture grabbed) {
        QString name;
        QString reason = grabbed.failure;
        if (!grabbed.image.isNull()) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "PNG");
            if (!writer.write(grabbed.image)) {
                reason = writer.errorString();
            } else {
                const platform::SavedFile saved = platform::saveNewFile(
                    into,
                    [&](int copy) {
                        // The name is rebuilt for each copy number asked for, within the byte
                        // limit longestName gives for the folder.
                        return fileName(base, ms, copy, platform::longestName(into, maxNameBytes));
                    },
                    bytes);
                name = saved.name;
                reason = saved.reason;
            }
        }
        QCoreApplication* app = QCoreApplication::instance();
        // With no application object there is nowhere to deliver the result, so it is dropped.
        if (app == nullptr)
            return;
        QMetaObject::invokeMethod(
            app,
            [back, file, name, reason] {
                if (const std::shared_ptr<Snapshots*> alive = back.lock(); alive && *alive)
                    (*alive)->finish(name, reason, (*alive)->playing == file);
            },
            Qt::QueuedConnection);
    };
    // Set before the grab so a second take meanwhile returns at once; cleared again when the
    // engine refuses.
    pending = true;
    if (!engine->grabPicture(std::move(save))) {
        pending = false;
        finish({}, QStringLiteral("the engine takes no pictures"));
    }
}

void Snapshots::forget() {
    ++playing;
    pending = false;
}

void Snapshots::finish(const QString& name, const QString& reason, bool told) {
    if (!told)
        return; // forget() let the next one go already
    pending = false;
    if (!name.isEmpty()) {
        tell(QString::fromUtf16(savedNote) + platform::pathForDisplay(name));
        return;
    }
    const QString line = QStringLiteral("corvilo: could not save the snapshot: %1\n")
                             .arg(reason.isEmpty() ? QStringLiteral("unknown error") : reason);
    // The reason goes to stderr and is flushed, while the picture only gets the short failure
    // note.
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    tell(QString::fromUtf16(failedNote));
}

#include "playback/PictureSink.h"

#include "playback/PictureNote.h"
#include "playback/VideoTrack.h"

#include "platform/Display.h"
#include "platform/Shell.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vlc/vlc.h>

// Each conversion, with its running count: off unless asked for (tests ask).
Q_LOGGING_CATEGORY(lcPicture, "corvilo.picture", QtWarningMsg)

namespace {

constexpr unsigned align(unsigned value, unsigned to) {
    return (value + to - 1) / to * to;
}

// The track note at the picture's top left: white with a dark outline, readable on any
// picture.
void drawNote(QPainter& painter, const QRect& picture, qreal ratio, const QString& text) {
    const NoteLayout note = layOutNote(picture, ratio, text);
    QFont font;
    font.setPixelSize(note.pixelSize);
    const int margin = note.margin;
    const QFontMetrics metrics(font);
    const QString& shown = note.shown;
    QPainterPath path;
    path.addText(QPointF(picture.left() + margin, picture.top() + margin + metrics.ascent()), font,
                 shown);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(path, QPen(QColor(0, 0, 0, 200), std::max(2.0, font.pixelSize() / 12.0)));
    painter.fillPath(path, Qt::white);
}

} // namespace

// The engine's C callbacks, on its picture thread: straight on to the sink.
struct PictureSinkCallbacks {
    static unsigned setup(void** opaque, char* chroma, unsigned* width, unsigned* height,
                          unsigned* pitches, unsigned* lines) {
        return static_cast<PictureSink*>(*opaque)->setup(chroma, width, height, pitches, lines);
    }
    static void cleanup(void* opaque) { static_cast<PictureSink*>(opaque)->cleanup(); }
    static void* lock(void* opaque, void** planes) {
        return static_cast<PictureSink*>(opaque)->lock(planes);
    }
    static void unlock(void* opaque, void* id, void* const*) {
        static_cast<PictureSink*>(opaque)->unlock(id);
    }
    static void display(void* opaque, void* id) { static_cast<PictureSink*>(opaque)->display(id); }
    // On the engine's input thread, before the track's decoder hands over its first picture.
    // On the engine's input thread too: while paused, every picture shown is looked at.
    static void paused(const libvlc_event_t* event, void* opaque) {
        static_cast<PictureSink*>(opaque)->enginePaused = event->type == libvlc_MediaPlayerPaused;
    }
    static void selected(const libvlc_event_t* event, void* opaque) {
        static_cast<PictureSink*>(opaque)->engineSelected(event->u.media_player_es_changed.i_type,
                                                          event->u.media_player_es_changed.i_id);
    }
};

PictureSink::PictureSink(bool shareMemory) {
    noteTimer.setSingleShot(true);
    QObject::connect(&noteTimer, &QTimer::timeout, this, [this] {
        {
            const QMutexLocker locked(&mutex);
            note.clear();
        }
        noteChanged();
    });
    // Where the X server shares memory with the player, the picture thread puts pictures on
    // the window itself.
    if (!shareMemory || !platform::usesX11())
        return;
    sharing = shared.open();
    using enum platform::ShmImage::Sharing;
    platform::debugOutput(shared.sharing() == fd ? "picture sink: memory shared with the X server "
                                                   "by descriptor"
                          : shared.sharing() == systemV
                              ? "picture sink: memory shared with the X server by System V id"
                              : "picture sink: the X server shares no memory with the player: "
                                "the GUI thread paints the pictures");
}

PictureSink::~PictureSink() {
    setWindow(nullptr);
    if (media != nullptr)
        libvlc_media_release(media);
}

void PictureSink::attach(libvlc_media_player_t* player) {
    libvlc_video_set_callbacks(player, PictureSinkCallbacks::lock, PictureSinkCallbacks::unlock,
                               PictureSinkCallbacks::display, this);
    libvlc_video_set_format_callbacks(player, PictureSinkCallbacks::setup,
                                      PictureSinkCallbacks::cleanup);
    // Which video track plays, told by the engine's own event: asking the player from the
    // picture thread could wait on a lock the GUI thread holds while it waits for that thread.
    for (const libvlc_event_type_t type :
         {libvlc_MediaPlayerPaused, libvlc_MediaPlayerPlaying, libvlc_MediaPlayerStopped})
        libvlc_event_attach(libvlc_media_player_event_manager(player), type,
                            PictureSinkCallbacks::paused, this);
    libvlc_event_attach(libvlc_media_player_event_manager(player), libvlc_MediaPlayerESSelected,
                        PictureSinkCallbacks::selected, this);
}

void PictureSink::engineSelected(int type, int id) {
    if (type != libvlc_track_video || id < 0)
        return;
    const QMutexLocker locked(&mutex);
    if (id == playingVideoId)
        return;
    playingVideoId = id;
    ++factsVersion;
}

void PictureSink::setStreamFacts(std::vector<VideoStreamFacts> facts) {
    const QMutexLocker locked(&mutex);
    streamFacts = std::move(facts);
    ++factsVersion;
}

PictureColour PictureSink::pictureColour() const {
    const QMutexLocker locked(&mutex);
    return colour;
}

void PictureSink::setMedia(libvlc_media_t* next) {
    if (next != nullptr)
        libvlc_media_retain(next);
    libvlc_media_t* before = nullptr;
    {
        const QMutexLocker locked(&mutex);
        before = media;
        media = next;
        playingVideoId = -1;
        streamFacts.clear();
        ++factsVersion;
    }
    delivery.forget();
    if (before != nullptr)
        libvlc_media_release(before);
}

void PictureSink::setWindow(QWidget* next) {
    if (window == next)
        return;
    if (window != nullptr) {
        window->removeEventFilter(this);
        QObject::disconnect(window, &QObject::destroyed, this, nullptr);
        window->update();
    }
    window = next;
    if (next != nullptr) {
        // Every pixel of the window is painted here: nothing to clear first.
        next->setAttribute(Qt::WA_OpaquePaintEvent);
        next->setAttribute(Qt::WA_NoSystemBackground);
        next->installEventFilter(this);
        // The window's X id must not outlive it: the server may give it to another.
        QObject::connect(next, &QObject::destroyed, this, [this] {
            const QMutexLocker locked(&mutex);
            windowId = 0;
            windowPixels = QSize();
        });
    }
    const QMutexLocker locked(&mutex);
    windowId = next != nullptr ? std::uint32_t(next->winId()) : 0;
    windowRatio = next != nullptr ? next->devicePixelRatioF() : 1;
    windowPixels = next != nullptr ? next->size() * windowRatio : QSize();
    delivery.setWindow(windowPixels);
    if (next != nullptr)
        next->update();
}

void PictureSink::showNote(const QString& text, int ms) {
    {
        const QMutexLocker locked(&mutex);
        note = text;
    }
    noteTimer.start(std::max(0, ms));
    noteChanged();
}

QString PictureSink::noteText() const {
    const QMutexLocker locked(&mutex);
    return note;
}

void PictureSink::noteChanged() {
    {
        const QMutexLocker locked(&mutex);
        ++noteVersion;
    }
    // With shared memory the note is in the image: the next picture the engine shows (at
    // once while playing, within 80 ms while paused) is converted again with it.
    if (!sharing.load() && window != nullptr)
        window->update();
}

void PictureSink::windowResized() {
    // The next picture the engine shows is converted to the new size.
    const qreal ratio = window->devicePixelRatioF();
    const QSize pixels = window->size() * ratio;
    {
        const QMutexLocker locked(&mutex);
        windowPixels = pixels;
        windowRatio = ratio;
    }
    delivery.setWindow(pixels);
}

QRect PictureSink::pictureRect() const {
    const QMutexLocker locked(&mutex);
    const QRect pixels = fitPicture(shape, windowPixels);
    if (windowRatio == 1)
        return pixels;
    return QRectF(pixels.x() / windowRatio, pixels.y() / windowRatio, pixels.width() / windowRatio,
                  pixels.height() / windowRatio)
        .toAlignedRect();
}

QImage PictureSink::shownImage() const {
    if (!sharing.load())
        return shown;
    const QMutexLocker locked(&imageMutex);
    return sharedShown ? shared.current().copy() : QImage();
}

bool PictureSink::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window)
        return false;
    switch (event->type()) {
    case QEvent::Paint:
        paint(window);
        return true;
    case QEvent::Resize:
    case QEvent::ScreenChangeInternal:
        windowResized();
        return false;
    default:
        return false;
    }
}

// ---- the picture thread ----

unsigned PictureSink::setup(char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                            unsigned* lines) {
    // Asking for the picture's visible size rather than the decoder's aligned buffer leaves
    // the engine a plain copy to make between the two, never a scaling: its video memory
    // output takes the whole size asked as the visible picture.
    offered = QSize(int(*width), int(*height));
    // Full-range pictures stay so: asked for as I420, the engine would hand them over
    // unchanged and the picture would be read as limited range.
    engineFullRange = std::memcmp(chroma, "J420", 4) == 0;
    learnTrack(true);
    const PictureShape next = [this] {
        const QMutexLocker locked(&mutex);
        return shape;
    }();
    if (next.isEmpty())
        return 0;
    // 8-bit 4:2:0 whatever the file holds (10-bit, 4:4:4): the engine converts the others.
    std::memcpy(chroma, engineFullRange ? "J420" : "I420", 4);
    // At the picture's place instead while subtitles show over a picture shown larger: the
    // engine then scales it and blends the text sharp at that size.
    const QSize asked = delivery.ask(next);
    *width = unsigned(asked.width());
    *height = unsigned(asked.height());
    unsigned pitch[3] = {align(*width, 64), align((*width + 1) / 2, 64), 0};
    pitch[2] = pitch[1];
    const unsigned rows[3] = {align(*height, 16), align((*height + 1) / 2, 8),
                              align((*height + 1) / 2, 8)};
    // The engine copies each picture it shows into one of these and gives it back once shown.
    if (!buffers.reset(engineBuffers, pitch, rows))
        return 0;
    for (int p = 0; p < 3; ++p) {
        pitches[p] = pitch[p];
        lines[p] = rows[p];
    }
    platform::debugOutput(QStringLiteral("picture sink: pictures delivered at %1x%2 (video %3x%4)")
                              .arg(asked.width())
                              .arg(asked.height())
                              .arg(next.width)
                              .arg(next.height)
                              .toUtf8()
                              .constData());
    delivered = asked;
    return engineBuffers;
}

void PictureSink::learnTrack(bool atSetup) {
    libvlc_media_t* current = nullptr;
    int playing = -1;
    std::vector<VideoStreamFacts> read;
    int version = 0;
    {
        const QMutexLocker locked(&mutex);
        current = media;
        if (current != nullptr)
            libvlc_media_retain(current);
        playing = playingVideoId;
        read = streamFacts;
        version = factsVersion;
    }
    const std::optional<VideoTrackFacts> track = playingVideoTrack(current, playing, read);
    if (current != nullptr)
        libvlc_media_release(current);
    PictureShape next = uprightShape(offered, QSize(), 0, 0, false);
    PictureColour nextColour;
    if (track) {
        // The four orientations past bottom_right trade width and height.
        const bool quarterTurn = track->orientation >= libvlc_video_orient_left_top;
        next = uprightShape(offered, QSize(track->shape.width, track->shape.height),
                            track->shape.sarNum, track->shape.sarDen, quarterTurn);
        nextColour = track->colour;
    }
    if (engineFullRange)
        nextColour.fullRange = true;
    lastFactsVersion = version;
    const QMutexLocker locked(&mutex);
    // The pictures keep the size asked for at setup; what is learnt later is their shape on
    // screen and their colours.
    if (atSetup || shape.isEmpty() || next.isEmpty())
        shape = next;
    else {
        shape.sarNum = next.sarNum;
        shape.sarDen = next.sarDen;
    }
    colour = nextColour;
}

void* PictureSink::lock(void** planes) {
    std::uint8_t* taken[3] = {};
    const int index = buffers.take(taken);
    for (int p = 0; p < 3; ++p)
        planes[p] = taken[p];
    return reinterpret_cast<void*>(std::intptr_t(index + 1));
}

void PictureSink::unlock(void* id) {
    buffers.giveBack(int(reinterpret_cast<std::intptr_t>(id)) - 1);
}

PictureSink::Target PictureSink::target() const {
    const QMutexLocker locked(&mutex);
    return {
        fitPicture(shape, windowPixels), windowRatio, windowId, note, noteVersion, factsVersion};
}

void PictureSink::display(void* id) {
    const auto index = int(reinterpret_cast<std::intptr_t>(id)) - 1;
    if (index < 0 || index >= buffers.count())
        return;
    Target t = target();
    // The file's facts, or the engine's word on which track plays, came since the last
    // picture: its shape and colours may be others now.
    const bool learnt = t.factsVersion != lastFactsVersion;
    if (learnt) {
        learnTrack(false);
        t = target();
    }
    // The engine shows a picture again only when no new one came for 80 ms: pictures that
    // come faster are new, and are not read for a fingerprint (about 0.25 ms each,
    // 720p). The first picture shown again after them is converted once more.
    const auto now = std::chrono::steady_clock::now();
    // Paused, the engine shows nothing but repeats (and the pictures of frame steps and seeks,
    // which the fingerprint tells apart): each is looked at, however late the picture thread
    // comes to it on a busy machine.
    const bool mayRepeat =
        enginePaused.load() || now - lastDisplay >= std::chrono::milliseconds(60);
    lastDisplay = now;
    const bool same = buffers.showAndCompare(index, mayRepeat);
    if (same && !learnt && t.place == lastPlace && t.noteVersion == lastNoteVersion) {
        const int repeats = repeated.fetch_add(1) + 1;
        if (repeats % 10 == 0)
            qCDebug(lcPicture, "picture sink: %d repeats, %d conversions", repeats,
                    converted.load());
        return;
    }
    if (t.place.size() != lastPlace.size() && !t.place.isEmpty())
        platform::debugOutput(QStringLiteral("picture sink: pictures shown at %1x%2")
                                  .arg(t.place.width())
                                  .arg(t.place.height())
                                  .toUtf8()
                                  .constData());
    lastPlace = t.place;
    lastNoteVersion = t.noteVersion;
    if (t.place.isEmpty())
        return;
    if (!sharing.load() || !convertShared(index, t))
        convertForGui(index, t);
    const int count = converted.fetch_add(1) + 1;
    qCDebug(lcPicture, "picture sink: conversion %d at %dx%d, %d repeats", count, t.place.width(),
            t.place.height(), repeated.load());
}

bool PictureSink::scale(int index, QImage& into) {
    // The size the engine delivers at, which is the video's own unless subtitles are blended
    // at the picture's place.
    const QSize from = delivered;
    PictureColour with;
    {
        const QMutexLocker locked(&mutex);
        with = colour;
    }
    const std::uint8_t* const planes[3] = {buffers.plane(index, 0), buffers.plane(index, 1),
                                           buffers.plane(index, 2)};
    const int pitches[3] = {int(buffers.pitch(0)), int(buffers.pitch(1)), int(buffers.pitch(2))};
    if (scaler.scale(planes, pitches, from, into, with))
        return true;
    // The image is left as it was: the caller shows nothing of it.
    if (!scaleFailed)
        platform::debugOutput(QStringLiteral("picture sink: a picture could not be scaled from "
                                             "%1x%2 to %3x%4: the last one stays")
                                  .arg(from.width())
                                  .arg(from.height())
                                  .arg(into.width())
                                  .arg(into.height())
                                  .toUtf8()
                                  .constData());
    scaleFailed = true;
    return false;
}

bool PictureSink::convertShared(int index, const Target& t) {
    const char* failure = nullptr;
    bool moved = false;
    {
        const QMutexLocker locked(&imageMutex);
        QImage& image = shared.image(t.place.size());
        if (image.isNull()) {
            failure = "no image in memory shared with the X server";
        } else if (!scale(index, image)) {
            // Made anew for another size, the image holds no picture to paint on an expose.
            if (image.size() != sharedPlace.size())
                sharedShown = false;
            return true;
        } else {
            if (!t.note.isEmpty()) {
                QPainter painter(&image);
                drawNote(painter, image.rect(), t.ratio, t.note);
            }
            moved = t.place != sharedPlace;
            sharedShown = true;
            sharedPlace = t.place;
            const platform::ShmImage::Put put = shared.put(t.window, t.place.topLeft());
            if (put == platform::ShmImage::Put::shown && shownHook)
                shownHook(image);
            if (put == platform::ShmImage::Put::failed)
                failure = "the X server took no picture from shared memory";
        }
        if (failure != nullptr) {
            shared.close();
            sharedShown = false;
            sharing = false;
        }
    }
    if (failure != nullptr) {
        // Logged once: the sink does not go back to shared memory.
        platform::debugOutput((QStringLiteral("picture sink: ") + QLatin1String(failure) +
                               QStringLiteral(": the GUI thread paints the pictures from now on"))
                                  .toUtf8()
                                  .constData());
        return false;
    }
    // The GUI thread paints the bars around the last put: around this one now.
    if (moved)
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (window != nullptr)
                    window->update();
            },
            Qt::QueuedConnection);
    return true;
}

void PictureSink::convertForGui(int index, const Target& t) {
    // An image the GUI thread no longer holds.
    QImage* image = nullptr;
    for (QImage& candidate : images)
        if (candidate.isNull() || candidate.isDetached()) {
            image = &candidate;
            break;
        }
    if (image == nullptr) { // the GUI thread has not painted yet: this picture waits
        buffers.forgetShown();
        return;
    }
    if (image->size() != t.place.size())
        *image = PictureScaler::makeImage(t.place.size());
    if (image->isNull() || !scale(index, *image))
        return;
    image->setDevicePixelRatio(t.ratio);
    const QImage finished = *image;
    QMetaObject::invokeMethod(
        this, [this, finished] { take(finished); }, Qt::QueuedConnection);
}

void PictureSink::cleanup() {
    buffers.clear();
    lastPlace = QRect();
    {
        const QMutexLocker locked(&imageMutex);
        sharedShown = false;
    }
    QMetaObject::invokeMethod(
        this, [this] { take(QImage()); }, Qt::QueuedConnection);
}

// ---- the GUI thread ----

void PictureSink::take(const QImage& image) {
    shown = image;
    if (window != nullptr)
        window->update();
}

void PictureSink::paint(QWidget* target) {
    QPainter painter(target);
    const QRect all = target->rect();
    const QRect at = pictureRect();
    const QMutexLocker locked(&imageMutex);
    if (sharing.load() && sharedShown) {
        // Where the picture thread put the picture, in device pixels, and the bars around that
        // same place: a place read later could leave part of the last put beside it, or paint
        // over it. The shared image carries the note already.
        const qreal ratio = target->devicePixelRatioF();
        painter.scale(1 / ratio, 1 / ratio);
        const QRect pixels(0, 0, int(std::ceil(all.width() * ratio)),
                           int(std::ceil(all.height() * ratio)));
        for (const QRect& bar : QRegion(pixels).subtracted(sharedPlace))
            painter.fillRect(bar, Qt::black);
        painter.drawImage(sharedPlace.topLeft(), shared.current());
        return;
    }
    if (at.isEmpty() || shown.isNull()) {
        painter.fillRect(all, Qt::black);
    } else {
        // The bars beside the picture, then the picture, scaled only until the engine hands
        // over the next one at the window's new size.
        for (const QRect& bar : QRegion(all).subtracted(at))
            painter.fillRect(bar, Qt::black);
        painter.drawImage(at, shown);
    }
    const QString text = noteText();
    if (!text.isEmpty())
        drawNote(painter, at.isEmpty() ? all : at, 1, text);
}

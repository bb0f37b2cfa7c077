#include "playback/PictureSink.h"

#include "platform/Display.h"
#include "platform/Shell.h"

#include <QEvent>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vlc/vlc.h>

// Each conversion, with its running count: off unless asked for (tests ask).
Q_LOGGING_CATEGORY(lcPicture, "corvilo.picture", QtWarningMsg)

namespace {

constexpr unsigned align(unsigned value, unsigned to) {
    return (value + to - 1) / to * to;
}

// The track's size, sample aspect and whether it turns a quarter, as the media knows them.
struct TrackFacts {
    QSize size;
    int sarNum = 0;
    int sarDen = 0;
    bool quarterTurn = false;
};

TrackFacts videoTrackOf(libvlc_media_t* media) {
    TrackFacts facts;
    if (media == nullptr)
        return facts;
    libvlc_media_track_t** tracks = nullptr;
    const unsigned count = libvlc_media_tracks_get(media, &tracks);
    for (unsigned i = 0; i < count; ++i) {
        const libvlc_media_track_t* t = tracks[i];
        if (t->i_type != libvlc_track_video || t->video == nullptr)
            continue;
        facts.size = QSize(int(t->video->i_width), int(t->video->i_height));
        facts.sarNum = int(t->video->i_sar_num);
        facts.sarDen = int(t->video->i_sar_den);
        // The four orientations past bottom_right trade width and height.
        facts.quarterTurn = t->video->i_orientation >= libvlc_video_orient_left_top;
        break;
    }
    if (tracks != nullptr)
        libvlc_media_tracks_release(tracks, count);
    return facts;
}

// The track note at the picture's top left: white with a dark outline, readable on any
// picture, a fourteenth of the picture's height as the text over the picture has always been.
void drawNote(QPainter& painter, const QRect& picture, qreal ratio, const QString& text) {
    QFont font;
    const int logicalHeight = int(picture.height() / ratio);
    font.setPixelSize(int(std::clamp(logicalHeight / 14, 12, 96) * ratio));
    int margin = font.pixelSize() / 2;
    // A note wider than the picture (a long file name in it) is made smaller to fit, down to
    // a size still read easily, and then cut short with an ellipsis.
    const int room = picture.width() - 2 * margin;
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (room > 0 && wide > room) {
        font.setPixelSize(std::max(int(10 * ratio), font.pixelSize() * room / wide));
        margin = std::min(margin, font.pixelSize() / 2);
    }
    const QFontMetrics metrics(font);
    const QString shown = metrics.elidedText(text, Qt::ElideRight, picture.width() - 2 * margin);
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
    if (shareMemory && platform::usesX11())
        shared.open();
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
}

void PictureSink::setMedia(libvlc_media_t* next) {
    if (next != nullptr)
        libvlc_media_retain(next);
    libvlc_media_t* before = nullptr;
    {
        const QMutexLocker locked(&mutex);
        before = media;
        media = next;
    }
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
    if (!shared.isOpen() && window != nullptr)
        window->update();
}

void PictureSink::windowResized() {
    // The next picture the engine shows is converted to the new size.
    const qreal ratio = window->devicePixelRatioF();
    const QMutexLocker locked(&mutex);
    windowPixels = window->size() * ratio;
    windowRatio = ratio;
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
    if (!shared.isOpen())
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
    libvlc_media_t* current = nullptr;
    {
        const QMutexLocker locked(&mutex);
        current = media;
        if (current != nullptr)
            libvlc_media_retain(current);
    }
    const TrackFacts track = videoTrackOf(current);
    if (current != nullptr)
        libvlc_media_release(current);
    // Asking for the picture's visible size rather than the decoder's aligned buffer leaves
    // the engine only a copy to make between the two, never a scaling.
    const PictureShape next = uprightShape(QSize(int(*width), int(*height)), track.size,
                                           track.sarNum, track.sarDen, track.quarterTurn);
    if (next.isEmpty())
        return 0;
    // 8-bit 4:2:0 whatever the file holds (10-bit, 4:4:4): the engine converts the others.
    std::memcpy(chroma, "I420", 4);
    *width = unsigned(next.width);
    *height = unsigned(next.height);
    const unsigned chromaWidth = (*width + 1) / 2;
    const unsigned chromaHeight = (*height + 1) / 2;
    pitch[0] = align(*width, 64);
    pitch[1] = pitch[2] = align(chromaWidth, 64);
    rows[0] = align(*height, 16);
    rows[1] = rows[2] = align(chromaHeight, 8);
    planeOffset[0] = 0;
    planeOffset[1] = std::size_t(pitch[0]) * rows[0];
    planeOffset[2] = planeOffset[1] + std::size_t(pitch[1]) * rows[1];
    const std::size_t bytes = planeOffset[2] + std::size_t(pitch[2]) * rows[2];
    for (Buffer& b : buffers) {
        b.data = {static_cast<std::uint8_t*>(std::aligned_alloc(64, align(bytes, 64))), std::free};
        if (b.data == nullptr)
            return 0;
        // Rows past the picture are never shown but are compared: defined.
        std::memset(b.data.get(), 0, bytes);
        b.locked = false;
    }
    for (int p = 0; p < 3; ++p) {
        pitches[p] = pitch[p];
        lines[p] = rows[p];
    }
    lastShown = -1;
    {
        const QMutexLocker locked(&mutex);
        shape = next;
    }
    // The engine's pool: what its converter and its subtitle blending take at once.
    return bufferCount - 1;
}

void* PictureSink::lock(void** planes) {
    // Any buffer but the one shown, which the next picture is compared with.
    int index = -1;
    for (int i = 0; i < bufferCount && index < 0; ++i)
        if (!buffers[std::size_t(i)].locked && i != lastShown)
            index = i;
    if (index < 0) { // the engine holds all the others: forget the one shown
        index = lastShown;
        lastShown = -1;
    }
    Buffer& b = buffers[std::size_t(index)];
    b.locked = true;
    for (int p = 0; p < 3; ++p)
        planes[p] = b.data.get() + planeOffset[p];
    return reinterpret_cast<void*>(std::intptr_t(index + 1));
}

void PictureSink::unlock(void* id) {
    const auto index = int(reinterpret_cast<std::intptr_t>(id)) - 1;
    if (index >= 0 && index < bufferCount)
        buffers[std::size_t(index)].locked = false;
}

const std::uint8_t* PictureSink::plane(int index, int p) const {
    return buffers[std::size_t(index)].data.get() + planeOffset[p];
}

bool PictureSink::samePicture(int a, int b) const {
    if (a == b)
        return true;
    // Whole planes, padding included: setup zeroes it and the engine writes the same into it.
    for (int p = 0; p < 3; ++p)
        if (std::memcmp(plane(a, p), plane(b, p), std::size_t(pitch[p]) * rows[p]) != 0)
            return false;
    return true;
}

PictureSink::Target PictureSink::target() const {
    const QMutexLocker locked(&mutex);
    return {fitPicture(shape, windowPixels), windowRatio, windowId, note, noteVersion};
}

void PictureSink::display(void* id) {
    const auto index = int(reinterpret_cast<std::intptr_t>(id)) - 1;
    if (index < 0 || index >= bufferCount || buffers[std::size_t(index)].data == nullptr)
        return;
    const Target t = target();
    const bool same = lastShown >= 0 && samePicture(index, lastShown);
    lastShown = index;
    if (same && t.place == lastPlace && t.noteVersion == lastNoteVersion) {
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
    if (shared.isOpen())
        convertShared(index, t);
    else
        convertForGui(index, t);
    const int count = converted.fetch_add(1) + 1;
    qCDebug(lcPicture, "picture sink: conversion %d at %dx%d, %d repeats", count, t.place.width(),
            t.place.height(), repeated.load());
}

void PictureSink::scale(int index, QImage& into) {
    const QSize from = [this] {
        const QMutexLocker locked(&mutex);
        return QSize(shape.width, shape.height);
    }();
    const std::uint8_t* const planes[3] = {plane(index, 0), plane(index, 1), plane(index, 2)};
    const int pitches[3] = {int(pitch[0]), int(pitch[1]), int(pitch[2])};
    scaler.scale(planes, pitches, from, into);
}

void PictureSink::convertShared(int index, const Target& t) {
    const QMutexLocker locked(&imageMutex);
    QImage& image = shared.image(t.place.size());
    if (image.isNull())
        return;
    scale(index, image);
    if (!t.note.isEmpty()) {
        QPainter painter(&image);
        drawNote(painter, image.rect(), t.ratio, t.note);
    }
    sharedShown = true;
    sharedPlace = t.place;
    if (shared.put(t.window, t.place.topLeft()) && shownHook)
        shownHook(image);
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
        lastShown = -1;
        return;
    }
    if (image->size() != t.place.size())
        *image = PictureScaler::makeImage(t.place.size());
    if (image->isNull())
        return;
    scale(index, *image);
    image->setDevicePixelRatio(t.ratio);
    const QImage finished = *image;
    QMetaObject::invokeMethod(
        this, [this, finished] { take(finished); }, Qt::QueuedConnection);
}

void PictureSink::cleanup() {
    for (Buffer& b : buffers)
        b.locked = false;
    lastShown = -1;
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
    const bool sharedPicture = shared.isOpen() && sharedShown;
    const QImage& picture = sharedPicture ? shared.current() : shown;
    if (at.isEmpty() || picture.isNull()) {
        painter.fillRect(all, Qt::black);
    } else {
        // The bars beside the picture, then the picture, scaled only until the engine hands
        // over the next one at the window's new size.
        for (const QRect& bar : QRegion(all).subtracted(at))
            painter.fillRect(bar, Qt::black);
        painter.drawImage(at, picture);
    }
    // The shared image carries the note already.
    const QString text = noteText();
    if (!sharedPicture && !text.isEmpty())
        drawNote(painter, at.isEmpty() ? all : at, 1, text);
}

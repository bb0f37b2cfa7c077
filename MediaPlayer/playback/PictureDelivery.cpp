#include "playback/PictureDelivery.h"

#include "playback/PicturePlace.h"

#include <QMutexLocker>

PictureDelivery::PictureDelivery() {
    settle.setSingleShot(true);
    QObject::connect(&settle, &QTimer::timeout, [this] { settled(); });
}

QSize PictureDelivery::sizeFor(const PictureShape& picture, QSize window, bool overlays) {
    const QSize own(picture.width, picture.height);
    if (!overlays || picture.isEmpty())
        return own;
    const QRect place = fitPicture(picture, window);
    // Nothing to sharpen where the picture is shown at its size or smaller: the engine's
    // scaling would only cost more.
    if (place.isEmpty() || (place.width() <= own.width() && place.height() <= own.height()))
        return own;
    return place.size();
}

QSize PictureDelivery::ask(const PictureShape& picture) {
    const QMutexLocker locked(&mutex);
    shape = picture;
    asked = sizeFor(shape, window, overlays);
    reopening = false;
    return asked;
}

void PictureDelivery::setWindow(QSize pixels) {
    {
        const QMutexLocker locked(&mutex);
        if (window == pixels)
            return;
        window = pixels;
    }
    reconsider();
}

void PictureDelivery::setOverlays(bool shown) {
    {
        const QMutexLocker locked(&mutex);
        if (overlays == shown)
            return;
        overlays = shown;
    }
    reconsider();
}

void PictureDelivery::playing() {
    if (!putOff)
        return;
    putOff = false;
    reconsider();
}

void PictureDelivery::forget() {
    settle.stop();
    putOff = false;
    const QMutexLocker locked(&mutex);
    shape = {};
    asked = {};
    overlays = false;
    reopening = false;
}

void PictureDelivery::reconsider() {
    bool wanted = false;
    {
        const QMutexLocker locked(&mutex);
        // Before the display opens, it asks with what is known then; while a reopen is on its
        // way, it will.
        const bool due = reopening && std::chrono::steady_clock::now() - reopenedAt < reopenLimit;
        wanted = !shape.isEmpty() && !due && sizeFor(shape, window, overlays) != asked;
    }
    if (wanted)
        settle.start(settleMs); // again from the start at each step of a resize
    else
        settle.stop();
}

void PictureDelivery::settled() {
    {
        const QMutexLocker locked(&mutex);
        if (shape.isEmpty() || sizeFor(shape, window, overlays) == asked)
            return;
    }
    if (!reopen)
        return;
    // Marked before the engine is asked: its display may open again before reopen returns.
    {
        const QMutexLocker locked(&mutex);
        reopening = true;
        reopenedAt = std::chrono::steady_clock::now();
    }
    const Reopen result = reopen();
    if (result == Reopen::done)
        return;
    {
        const QMutexLocker locked(&mutex);
        reopening = false;
    }
    if (result == Reopen::later)
        settle.start(settleMs);
    else
        putOff = true;
}

#pragma once

// The player's own picture output, for hosts where OpenGL is done in software: the engine
// hands each decoded picture into buffers the sink owns; the sink converts and scales a new
// picture once, to the picture's place in the render window, and puts it on the window
// through memory shared with the X server. Where the server shares no memory with the
// player (a remote display), the finished image goes to the GUI thread, which paints it.
//
// Threads:
// - The engine's picture thread (libvlc's vout thread) calls the setup, display and cleanup
//   callbacks; lock and unlock come from whichever engine thread takes or releases a picture
//   (that thread, in libvlc 3) and only touch `buffers`, which has a lock of its own. The picture
//   thread alone uses the scaler; it converts in display, when the engine says to show a picture,
//   writes the track note into the image and puts it on the window itself (shared memory) or hands
//   it to the GUI thread with a queued invocation on this object (the fallback). A picture the
//   engine shows again (paused, every 80 ms) costs no conversion: its fingerprint matches the last
//   one shown. Pictures coming faster than that (playing) are new and go unread.
// - The GUI thread tells the sink the window, its size, the media and the note, and paints
//   the window when Qt asks (exposed, resized): the bars beside the picture and the last
//   image. Nothing is done there for a new picture beyond painting a handed-over image.
// - `mutex` guards what both threads read: the window and its size in device pixels, the
//   media, the picture's shape, the note. `imageMutex` guards the shared image while it is
//   written or put, and while the GUI thread paints from it. The counters are atomic. An
//   image handed over is shared with the GUI thread; the picture thread writes only into an
//   image nobody else holds.
// The engine's callbacks end before release of the engine's player returns, so the sink
// outlives them when it is destroyed after the player.

#include "platform/ShmImage.h"
#include "playback/PictureBuffers.h"
#include "playback/PictureDelivery.h"
#include "playback/PicturePlace.h"
#include "playback/PictureScaler.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

struct libvlc_media_player_t;
struct libvlc_media_t;

class PictureSink : public QObject {
public:
    // shareMemory: false keeps to the fallback (tests check it).
    explicit PictureSink(bool shareMemory = true);
    ~PictureSink() override;
    PictureSink(const PictureSink&) = delete;
    PictureSink& operator=(const PictureSink&) = delete;

    // GUI thread. Has the player hand its pictures here from now on.
    void attach(libvlc_media_player_t* player);
    // The media whose pictures come next: its track gives the picture's visible size, sample
    // aspect and rotation. The sink keeps a reference until the next one.
    void setMedia(libvlc_media_t* media);
    // The window the pictures are put on; null for none.
    void setWindow(QWidget* window);
    // Shows a short text at the picture's top left for ms milliseconds.
    void showNote(const QString& text, int ms);

    // For tests and the debug log: pictures converted, and pictures shown again unchanged.
    int conversions() const { return converted.load(); }
    int repeats() const { return repeated.load(); }
    // Whether pictures go to the X server through shared memory.
    bool sharesMemory() const { return shared.isOpen(); }
    // GUI thread: a copy of the image on screen (null before the first picture and after the
    // end), and where the picture is in the window, in its logical pixels.
    QImage shownImage() const;
    QRect pictureRect() const;
    QString noteText() const;

    // Tests: called on the picture thread once a picture is on the screen (shared memory).
    std::function<void(const QImage&)> shownHook;

    // The size the engine hands pictures over at; the engine's side tells it what is drawn
    // over the picture and how to reopen the engine's display (GUI thread).
    PictureDelivery delivery;

    // Buffers offered to the engine, as many as it asks for when it copies pictures into
    // them; it takes one at a time to show, and the others cost no memory.
    static constexpr int engineBuffers = 3;
    static constexpr int imageCount = 3; // handed-over images: painted, queued, being written

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a conversion needs to know of the GUI's side, read at once under the mutex.
    struct Target {
        QRect place; // in device pixels
        qreal ratio = 1;
        std::uint32_t window = 0;
        QString note;
        int noteVersion = 0;
    };

    // The picture thread's side.
    unsigned setup(char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                   unsigned* lines);
    void* lock(void** planes);
    void unlock(void* id);
    void display(void* id);
    void cleanup();
    Target target() const;
    void scale(int index, QImage& into);
    void convertShared(int index, const Target& t);
    void convertForGui(int index, const Target& t);

    // The GUI thread's side.
    void take(const QImage& image);
    void paint(QWidget* window);
    void noteChanged();
    void windowResized();

    friend struct PictureSinkCallbacks;

    mutable QMutex mutex;
    QSize windowPixels;              // guarded
    qreal windowRatio = 1;           // guarded
    std::uint32_t windowId = 0;      // guarded
    libvlc_media_t* media = nullptr; // guarded
    PictureShape shape;              // guarded
    QString note;                    // guarded: empty when none is shown
    int noteVersion = 0;             // guarded

    mutable QMutex imageMutex;
    platform::ShmImage shared; // guarded by imageMutex once open
    bool sharedShown = false;  // guarded by imageMutex: the shared image holds a picture
    QRect sharedPlace;         // guarded by imageMutex: where it was put

    // Picture thread only.
    PictureBuffers buffers; // with its own lock, for lock and unlock
    QSize delivered;        // the size the engine's pictures come at
    QRect lastPlace;
    int lastNoteVersion = 0;
    std::chrono::steady_clock::time_point lastDisplay;
    std::array<QImage, imageCount> images;
    PictureScaler scaler;

    std::atomic<int> converted{0};
    std::atomic<int> repeated{0};

    // GUI thread only.
    QPointer<QWidget> window;
    QImage shown; // the fallback's image
    QTimer noteTimer;
};

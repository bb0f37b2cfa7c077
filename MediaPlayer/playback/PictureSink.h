#pragma once

// The player's own picture output, for hosts where OpenGL is done in software: the engine
// hands each decoded picture into buffers the sink owns; the sink converts and scales a new
// picture once, to the render window's size, and the render window paints the finished image
// (through Qt's backing store, which puts it on the X server through shared memory).
//
// Threads:
// - The engine's picture thread (libvlc's vout thread) calls the setup, lock, unlock, display
//   and cleanup callbacks. It alone touches the picture buffers, the scaler and the ring of
//   images; the conversion runs there, in display, when the engine says to show a picture.
//   A picture equal to the last one shown, for a window of the same size, is only compared:
//   the engine shows a paused picture again every 80 ms.
// - The GUI thread gets each finished image through a queued invocation on this object and
//   paints it (with the track note, drawn by Qt) when the render window is painted. It tells
//   the sink the window's size and the open media. Nothing else of a picture is done there.
// - `mutex` guards what both threads read: the window's size in device pixels, the media,
//   the picture's shape. The counters are atomic. An image handed over is shared with the
//   GUI thread; the picture thread writes only into an image nobody else holds.
// The engine's callbacks end before release of the engine's player returns, so the sink
// outlives them when it is destroyed after the player.

#include "playback/PictureFit.h"

#include <QImage>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct libvlc_media_player_t;
struct libvlc_media_t;
struct SwsContext;

class PictureSink : public QObject {
public:
    PictureSink();
    ~PictureSink() override;
    PictureSink(const PictureSink&) = delete;
    PictureSink& operator=(const PictureSink&) = delete;

    // GUI thread. Has the player hand its pictures here from now on.
    void attach(libvlc_media_player_t* player);
    // The media whose pictures come next: its track gives the picture's visible size, sample
    // aspect and rotation. The sink keeps a reference until the next one.
    void setMedia(libvlc_media_t* media);
    // The window the pictures are painted on; null for none.
    void setWindow(QWidget* window);
    // Shows a short text at the picture's top left for ms milliseconds.
    void showNote(const QString& text, int ms);

    // For tests and the debug log: pictures converted, and pictures shown again unchanged.
    int conversions() const { return converted.load(); }
    int repeats() const { return repeated.load(); }
    // GUI thread: the image painted now (null before the first picture and after the end).
    QImage shownImage() const { return shown; }
    // GUI thread: where the picture is painted in the window, in its logical pixels.
    QRect pictureRect() const;
    QString noteText() const { return noteShown ? note : QString(); }

    static constexpr int bufferCount = 4; // the one shown, and what the engine may hold
    static constexpr int imageCount = 3;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Buffer {
        std::unique_ptr<std::uint8_t[], void (*)(void*)> data{nullptr, nullptr};
        bool locked = false;
    };

    // The picture thread's side.
    unsigned setup(char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                   unsigned* lines);
    void* lock(void** planes);
    void unlock(void* id);
    void display(void* id);
    void cleanup();
    bool samePicture(int a, int b) const;
    void convert(int index, QSize target, qreal ratio);
    const std::uint8_t* plane(int index, int p) const;

    // The GUI thread's side.
    void take(const QImage& image);
    void paint(QWidget* window);
    void noteFont(QFont& font, const QRect& picture) const;

    friend struct PictureSinkCallbacks;

    mutable QMutex mutex;
    QSize windowPixels; // guarded
    qreal windowRatio = 1;
    libvlc_media_t* media = nullptr; // guarded
    PictureShape shape;              // guarded

    // Picture thread only.
    std::array<Buffer, bufferCount> buffers;
    unsigned pitch[3] = {};
    unsigned rows[3] = {};
    std::size_t planeOffset[3] = {};
    int lastShown = -1;
    QSize lastTarget;
    std::array<QImage, imageCount> images;
    SwsContext* scaler = nullptr;
    QSize scalerFrom;
    QSize scalerTo;

    std::atomic<int> converted{0};
    std::atomic<int> repeated{0};

    // GUI thread only.
    QPointer<QWidget> window;
    QImage shown;
    QString note;
    bool noteShown = false;
    QTimer noteTimer;
};

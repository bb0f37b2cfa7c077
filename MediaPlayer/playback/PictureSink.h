#pragma once

// The player's own picture output, for hosts where OpenGL is done in software: the engine
// hands each decoded picture into buffers the sink owns; the sink converts and scales a new
// picture once, to the picture's place in the render window, and puts it on the window
// through memory shared with the X server. Where the server shares no memory with the
// player (a display over TCP, another IPC namespace), or stops taking it, the finished image
// goes to the GUI thread, which paints it.
//
// Threads:
// - The engine's picture thread (libvlc's vout thread) calls the setup, display and cleanup
//   callbacks; lock and unlock come from whichever engine thread takes or releases a picture
//   (that thread, in libvlc 3) and only touch `buffers`, which has a lock of its own. The picture
//   thread alone uses the scaler; it converts in display, when the engine says to show a picture,
//   writes the track note into the image and puts it on the window itself (shared memory) or hands
//   it to the GUI thread with a queued invocation on this object (the fallback). A picture the
//   engine shows again (paused, every 80 ms) costs no conversion: its fingerprint matches the last
//   one shown. Pictures coming faster than that (playing) are new and go unread. Should an
//   image or a put in shared memory fail, the picture thread turns to the fallback for good
//   (`sharing` goes false), starting with the picture at hand.
// - The GUI thread tells the sink the window, its size, the media and the note, and paints
//   the window when Qt asks (exposed, resized): the bars beside the picture and the last
//   image. Nothing is done there for a new picture beyond painting a handed-over image.
// - The bars are the GUI thread's alone, on both paths. With shared memory it paints them
//   around the place of the last put (`sharedPlace`), never around a place the picture
//   thread has not put at yet; a put at another place than the one before has the GUI
//   thread paint again, so the bars follow the picture. In the fallback it paints the bars
//   and the handed-over image around the same place.
// - The engine's input thread says which video track plays (its track event), and the file
//   reader's thread hands over what the file says of its tracks; the picture thread takes both
//   in at the next picture (its shape on screen and its colours).
// - `mutex` guards what the threads share: the window and its size in device pixels, the
//   media, the picture's shape and colours, the playing track and the file's facts, the note.
//   `imageMutex` guards the shared image while it is written or put, and while the GUI thread
//   paints from it. The counters and `sharing` are atomic. An image handed over is shared with the
//   GUI thread; the picture thread writes only into an image nobody else holds.
// The engine's callbacks end before release of the engine's player returns, so the sink
// outlives them when it is destroyed after the player.

#include "platform/ShmImage.h"
#include "playback/PictureBuffers.h"
#include "playback/PictureDelivery.h"
#include "playback/PicturePlace.h"
#include "playback/PictureScaler.h"
#include "playback/StreamFacts.h"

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
    // Any thread. What the media's file says of its video tracks (its colour description, a
    // sample aspect kept in the stream): the next picture shown is placed and converted by it.
    void setStreamFacts(std::vector<VideoStreamFacts> facts);
    // Shows a short text at the picture's top left for ms milliseconds.
    void showNote(const QString& text, int ms);

    // The colour description pictures are converted with now (tests).
    PictureColour pictureColour() const;
    // For tests and the debug log: pictures converted, and pictures shown again unchanged.
    int conversions() const { return converted.load(); }
    int repeats() const { return repeated.load(); }
    // Whether pictures go to the X server through shared memory.
    bool sharesMemory() const { return sharing.load(); }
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
        int factsVersion = 0;
    };

    // The picture thread's side.
    unsigned setup(char* chroma, unsigned* width, unsigned* height, unsigned* pitches,
                   unsigned* lines);
    void* lock(void** planes);
    void unlock(void* id);
    void display(void* id);
    void cleanup();
    void engineSelected(int type, int id);
    void learnTrack(bool atSetup);
    Target target() const;
    bool scale(int index, QImage& into);
    // false when the shared memory failed: the picture is still to be shown.
    bool convertShared(int index, const Target& t);
    void convertForGui(int index, const Target& t);
    void stopSharing(const char* why);

    // The GUI thread's side.
    void take(const QImage& image);
    void paint(QWidget* window);
    void noteChanged();
    void windowResized();

    friend struct PictureSinkCallbacks;

    mutable QMutex mutex;
    QSize windowPixels;                        // guarded
    qreal windowRatio = 1;                     // guarded
    std::uint32_t windowId = 0;                // guarded
    libvlc_media_t* media = nullptr;           // guarded
    PictureShape shape;                        // guarded
    PictureColour colour;                      // guarded: what pictures are converted with
    int playingVideoId = -1;                   // guarded: the engine's, once it said (-1 before)
    std::vector<VideoStreamFacts> streamFacts; // guarded
    int factsVersion = 0;                      // guarded: counts changes of the two above
    QString note;                              // guarded: empty when none is shown
    int noteVersion = 0;                       // guarded

    mutable QMutex imageMutex;
    platform::ShmImage shared; // guarded by imageMutex once open
    bool sharedShown = false;  // guarded by imageMutex: the shared image holds a picture
    QRect sharedPlace;         // guarded by imageMutex: where it was put, in device pixels
    // Pictures go through shared memory; set once before the pictures come, then only
    // cleared, by the picture thread.
    std::atomic<bool> sharing{false};

    // Picture thread only.
    PictureBuffers buffers; // with its own lock, for lock and unlock
    QSize delivered;        // the size the engine's pictures come at
    QRect lastPlace;
    int lastNoteVersion = 0;
    int lastFactsVersion = 0;
    QSize offered;                // the engine's picture size at setup, turned upright
    bool engineFullRange = false; // the engine hands full-range pictures (J420)
    std::chrono::steady_clock::time_point lastDisplay;
    std::array<QImage, imageCount> images;
    PictureScaler scaler;
    bool scaleFailed = false; // written to the log once

    std::atomic<int> converted{0};
    std::atomic<int> repeated{0};
    std::atomic<bool> enginePaused{false}; // the engine's last word: paused

    // GUI thread only.
    QPointer<QWidget> window;
    QImage shown; // the fallback's image
    QTimer noteTimer;
};

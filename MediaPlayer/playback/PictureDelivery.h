#pragma once

// The size the engine hands pictures over at, for the player's own picture output. The engine
// blends what it draws over the picture (subtitles) at that size: blended at the video's own
// size and scaled up after, the text comes out soft and grey-edged. So while something is
// drawn over a picture whose place is larger than the video, the pictures come at the place's
// size (the engine scales them and blends the text at that size); otherwise at the video's
// own size, which costs the least.
//
// The engine asks for the size only when its display opens. When the size wanted changes
// mid-play (full screen, a resize, subtitles on or off), `reopen` has the engine open its
// display again, once the window has kept its size for settleMs; meanwhile the sink scales
// the pictures of the size before.
//
// Threads: ask() comes from the engine's picture thread (the sink's setup), all else from the
// GUI thread; `mutex` guards what both read.

#include "playback/MediaPlayer.h"

#include <QMutex>
#include <QSize>
#include <QTimer>
#include <chrono>
#include <functional>

class PictureDelivery {
public:
    // What a reopen asked for came to: done (the engine's display opens again shortly), put
    // off for a while (a seek of the user's is on its way), or put off until the file plays
    // again (paused or stopped).
    enum class Reopen { done, later, whenPlaying };

    PictureDelivery();
    PictureDelivery(const PictureDelivery&) = delete;
    PictureDelivery& operator=(const PictureDelivery&) = delete;

    // The size to deliver a picture of that shape at, in a window of that many device pixels,
    // with or without something drawn over it: the picture's place when that is larger than
    // the picture, else the picture's own size.
    static QSize sizeFor(const PictureShape& picture, QSize window, bool overlays);

    // Picture thread, as the engine's display opens: the size to ask for, remembered as the
    // one pictures come at from now on.
    QSize ask(const PictureShape& picture);

    // GUI thread: what the size depends on.
    void setWindow(QSize pixels);
    void setOverlays(bool shown);
    // The file plays again: a reopen put off meanwhile is tried now.
    void playing();
    // Another file: nothing known of its pictures until its display opens.
    void forget();

    // GUI thread: has the engine open its display again (the engine's side sets it).
    std::function<Reopen()> reopen;

    // How long the window keeps its size before the engine reopens its display for it: one
    // reopen at the end of a resize, none for each step of it.
    static constexpr int settleMs = 300;
    // How long a reopen may take before another is asked for: the engine's display opens
    // within about 0.15 s of one.
    static constexpr std::chrono::milliseconds reopenLimit{2000};

private:
    void reconsider();
    void settled();

    mutable QMutex mutex;
    PictureShape shape;    // guarded: the pictures' shape as the display last opened
    QSize window;          // guarded
    bool overlays = false; // guarded
    QSize asked;           // guarded: the size pictures come at
    // Guarded: when a reopen was asked for that has not come yet.
    std::chrono::steady_clock::time_point reopenedAt;
    bool reopening = false; // guarded

    // GUI thread only.
    bool putOff = false; // a reopen waits for the file to play again
    QTimer settle;
};

#pragma once

#include <QString>
#include <cstdint>

class QWidget;

// Engine states, in the engine library's numbering.
enum EngineState : int {
    stateNothingSpecial = 0,
    stateOpening = 1,
    stateBuffering = 2,
    statePlaying = 3,
    statePaused = 4,
    stateStopped = 5,
    stateEnded = 6,
    stateError = 7,
};

// The player events the controller reacts to, in the engine library's numbering.
enum EngineEvent : int {
    eventPlaying = 260,
    eventPaused = 261,
    eventStopped = 262,
    eventEndReached = 265,
    eventTimeChanged = 267,
};

// Which engine plays a file, chosen from its extension.
enum MediaKind : int {
    kindNone = 0,
    kindVlc = 1,
    kindNoEngine = 2,
};

// Receives an engine event; called on the engine's own threads.
using EngineEventHandler = void (*)(int type);

// The media engine as the controller sees it. Times are milliseconds.
class MediaPlayer {
public:
    virtual ~MediaPlayer();
    virtual int kind();
    virtual bool initialize(QWidget* owner) = 0;
    virtual void release() = 0;
    virtual bool openMedia(const QString& path) = 0;
    virtual void play() = 0;
    virtual bool isPlaying() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual std::int64_t getTime() = 0;
    virtual std::int64_t getLength() = 0;
    virtual void setTime(std::int64_t ms) = 0;
    virtual int getVolume() = 0;
    virtual bool setVolume(int volume) = 0;
    virtual int getState() = 0;
    virtual void reserved(int value);
    virtual void setWindow(QWidget* window) = 0;
    virtual bool isMuted() = 0;
    virtual void toggleMute() = 0;
    virtual bool hasVideo();
    // Starts delivering the player events to handler; an engine without events ignores it.
    virtual void attachEvents(EngineEventHandler handler);

    // Length of the current media as last fetched; 0 at construction and after stop.
    std::int64_t cachedLength = 0;
};

// Makes the engine for a media kind (none for a kind without one); tests replace it.
MediaPlayer* makeEngine(int kind);

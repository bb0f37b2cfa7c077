#pragma once

#include <QImage>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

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

// A sound or subtitle track of the open file, as the engine lists it.
struct MediaTrack {
    int id = 0;       // the engine's own number, given back to choose the track
    QString language; // the file's language tag ("fra", "en", "fr-CA"), may be empty
    QString title;    // the file's name for the track, may be empty
    // What the file marks, where the engine can tell; false when it cannot.
    bool markedDefault = false;
    bool forced = false;
};

// The open file's picture as the engine scales it: its size in the file's pixels and the
// shape of those pixels (sample aspect, width over height). Empty while the engine does not
// know it yet.
struct PictureShape {
    int width = 0;
    int height = 0;
    int sarNum = 1;
    int sarDen = 1;
    bool isEmpty() const { return width <= 0 || height <= 0 || sarNum <= 0 || sarDen <= 0; }
    bool operator==(const PictureShape&) const = default;
};

// Frames a second as a fraction; {0, 0} when there is no steady rate.
struct FrameRate {
    unsigned num = 0;
    unsigned den = 0;
    bool known() const { return num > 0 && den > 0; }
};

// A picture taken from the engine, or why there is none.
struct GrabbedPicture {
    QImage image;
    QString failure;
};

// A chapter of the open file, as the engine lists it.
struct MediaChapter {
    std::int64_t startMs = 0;
    std::int64_t durationMs = 0;
    QString name; // the file's name for it, may be empty
    bool operator==(const MediaChapter&) const = default;
};

// Subtitle number for no subtitles.
inline constexpr int subtitlesOff = -1;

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
    // The time of the picture on screen, as near as the engine can tell; getTime for an
    // engine that knows no better. It differs while a file plays, and after a pause, where
    // getTime may stay behind the picture the engine paused on.
    virtual std::int64_t pictureTime();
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

    // The open file's sound tracks and subtitles in the file's order; empty before the
    // engine has read the file, after a stop, and for an engine without tracks.
    virtual std::vector<MediaTrack> audioTracks();
    virtual std::vector<MediaTrack> subtitleTracks();
    // The track playing now: -1 when there is none, or for subtitles when they are off.
    virtual int audioTrack();
    virtual int subtitleTrack();
    // Switches to the track with the id (subtitlesOff for none); false when the engine
    // refuses. Playback goes on at the same time.
    virtual bool setAudioTrack(int id);
    virtual bool setSubtitleTrack(int id);
    // Shows a short text over the picture for a moment.
    virtual void showText(const QString& text);
    // The picture of the open file as the engine scales it into the render window; empty
    // when there is none, it is not known yet, or the player draws the picture itself.
    virtual PictureShape pictureShape();
    // How fast the file plays, 1 for its own speed, the sound kept at its pitch; it holds
    // for the files opened after. false, and 1 read back, for an engine that cannot.
    virtual bool setRate(double rate);
    virtual double rate();
    // The frame rate of the picture playing; unknown without a picture or a steady rate.
    virtual FrameRate frameRate();
    // Takes the picture shown now, at the file's own size and upright as the file is shown,
    // without holding up the caller: done gets it, soon, on a thread of the engine's. false,
    // and done never called, for an engine that cannot take pictures.
    virtual bool grabPicture(std::function<void(GrabbedPicture)> done);
    // The open file's chapters in their order; empty for a file without them, before the
    // engine has read the file, and for an engine without chapters.
    virtual std::vector<MediaChapter> chapters();
    // The chapter playing now, by its place in chapters(); -1 when there is none.
    virtual int chapter();
    // Plays on from the start of the chapter at that place; false when the engine cannot.
    virtual bool setChapter(int index);

    // Length of the current media as last fetched; 0 at construction and after stop.
    std::int64_t cachedLength = 0;
};

// Makes the engine for a media kind (none for a kind without one); tests replace it.
MediaPlayer* makeEngine(int kind);

#pragma once

#include "platform/FreedMemory.h"
#include "platform/VideoOutput.h"
#include "playback/MediaPlayer.h"
#include "playback/PictureClock.h"
#include "playback/PictureDelivery.h"
#include "playback/StreamFactsWorker.h"
#include "playback/VideoTrack.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// The library's handles, opaque here: only the engine's source sees the library itself.
struct libvlc_instance_t;
struct libvlc_media_player_t;
struct libvlc_media_t;
struct libvlc_event_manager_t;
class PictureSink;

// The engine over libvlc: one library instance, one player rendering into the render
// window, and the media of the open file.
class VlcPlayer : public MediaPlayer {
public:
    VlcPlayer();
    ~VlcPlayer() override;

    int kind() override;
    bool initialize(QWidget* owner) override;
    void release() override;
    bool openMedia(const QString& path) override;
    void play() override;
    bool isPlaying() override;
    void pause() override;
    void stop() override;
    std::int64_t getTime() override;
    std::int64_t pictureTime() override;
    std::int64_t getLength() override;
    void setTime(std::int64_t ms) override;
    int getVolume() override;
    bool setVolume(int volume) override;
    int getState() override;
    void reserved(int value) override;
    void setWindow(QWidget* window) override;
    bool isMuted() override;
    void toggleMute() override;
    bool hasVideo() override;

    void attachEvents(EngineEventHandler handler) override;
    std::vector<MediaTrack> audioTracks() override;
    std::vector<MediaTrack> subtitleTracks() override;
    int audioTrack() override;
    int subtitleTrack() override;
    bool setAudioTrack(int id) override;
    bool setSubtitleTrack(int id) override;
    void showText(const QString& text) override;
    PictureShape pictureShape() override;
    bool setRate(double rate) override;
    double rate() override;
    FrameRate frameRate() override;
    // The library writes the picture into a private temporary file on a thread of its own;
    // release waits for it.
    bool grabPicture(std::function<void(GrabbedPicture)> done) override;

    // The picture as it is shown for a library orientation (libvlc_video_orient_t): turned
    // and flipped so that its first row is the top that is shown.
    static QImage upright(const QImage& picture, int orientation);
    // The size a stored picture of that shape is shown at, before any turn: its samples made
    // square. Invalid for an empty shape.
    static QSize shownSize(const PictureShape& shape);
    // The library's picture (whatever size it wrote) at that size.
    static QImage squareSamples(const QImage& picture, const PictureShape& shape);
    std::vector<MediaChapter> chapters() override;
    int chapter() override;
    bool setChapter(int index) override;

    // How long a text shown over the picture stays.
    static constexpr int textShownMs = 2000;
    // The text as the overlay is given it, so that it shows as it is.
    static QString overlayText(const QString& text);

    // Longest path, in the file system's bytes, the library is given: the longest the
    // system can open (PATH_MAX less the terminator). openMedia refuses longer ones.
    static constexpr int maxPathBytes = 4095;
    // Longest wait for a volume or mute write to read back.
    static constexpr unsigned long settleLimitMs = 200;
    static constexpr unsigned long settlePollMs = 2;

    // The picture's output, taken from the run's choice at initialize unless set before.
    std::optional<platform::VideoOutput> output;

    std::string version;
    libvlc_instance_t* instance = nullptr;
    libvlc_media_player_t* player = nullptr;
    libvlc_media_t* media = nullptr;
    libvlc_event_manager_t* eventManager = nullptr;
    EngineEventHandler eventHandler = nullptr;
    // Where the player draws the pictures itself: takes them from the library (null for the
    // library's own outputs).
    std::unique_ptr<PictureSink> sink;
    // Whether the sink may put pictures through memory shared with the X server; tests turn
    // it off to check the fallback through the GUI thread.
    bool sinkSharesMemory = true;
    // Gives back the pictures the library frees as a file starts and when the picture's
    // window changes size; a file's close gives them back at once.
    platform::FreedMemory freedMemory;
    // What the open file says of its tracks, once its reader has answered (nothing before):
    // the video tracks' facts, and for each text track whether it only carries the chapters'
    // names. The reader works on a thread of its own, made at initialize and ended first at
    // release, so that no open waits for the file.
    StreamFacts streamFacts();

private:
    // What the track of the picture playing holds, when there is one.
    std::optional<VideoTrackFacts> videoFacts();
    // The tracks of a kind that the player lists, with what the media knows of them; no
    // track of the chapters' names among the subtitles.
    std::vector<MediaTrack> tracksOf(bool subtitles);
    // Waits, bounded, until written() holds.
    void settle(const std::function<bool()>& written);
    // Has the library open the sink's display again, at the time playing.
    PictureDelivery::Reopen reopenPictures();

    // When the user last moved the time (a seek, a frame step, a chapter): a reopen, which
    // seeks to the time it reads, waits until the library has taken that move.
    std::chrono::steady_clock::time_point lastMove;

    // Runs on from the library's time reports, to name the picture shown between them.
    PictureClock clock;
    std::thread grabber;
    std::unique_ptr<StreamFactsWorker> factsReader;
    std::atomic<std::uint64_t> factsTicket{0}; // the open file's read
    std::mutex factsMutex;
    StreamFacts readFacts; // guarded by factsMutex
};

#pragma once

#include "playback/Chapters.h"
#include "playback/FrameStepper.h"
#include "playback/PlayListData.h"
#include "playback/PlaybackSpeed.h"
#include "playback/Snapshots.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class ControlsView;
class MediaPlayer;
class VideoView;
struct TrackPick;

// The playback controller: owns the engine and the folder play list, keeps the current
// file, the volume and the mute flag, and turns commands into engine calls.
class PlayLogic {
public:
    PlayLogic() = default;
    virtual ~PlayLogic();
    PlayLogic(const PlayLogic&) = delete;
    PlayLogic& operator=(const PlayLogic&) = delete;

    bool openFile(const QString& path);
    void play();
    void pause();
    // Play or Pause, whichever the file's state calls for.
    void togglePlay();
    void stop();
    bool isPlaying();
    void skip(int direction);
    bool seekStep(int direction);
    void stepVolume(int direction);
    void setVolume(int value);
    void toggleMute();
    bool canSkip();
    void timerProc();

    // Sound tracks and subtitles, read from the engine each time. The steps go round the
    // file's sound tracks, and round Off and its subtitles; a choice from a menu is dropped
    // unless it was made for the file loaded now. Each change shows on the picture and is
    // announced.
    void stepAudioTrack();
    void stepSubtitles();
    void chooseTrack(const TrackPick& pick);
    // Counts the files loaded into the engine, the same path again too; menus made for the
    // file give it to their choices.
    std::uint32_t currentLoad() const { return loads; }
    // Sets the file's starting tracks, once per file, as soon as the engine lists them.
    void applyTrackDefaults();

    // How fast files play, for the rest of the run. The keys step along the speed's steps
    // (at either end the speed stays) or go back to normal; the menu and the bus set a rate,
    // which a rate outside the speed's range leaves as it is. Each change by a key or to a new
    // rate shows on the picture and is announced.
    void stepSpeed(int direction);
    void resetSpeed();
    bool setSpeed(double rate);
    double currentSpeed() const { return speed.value(); }

    // A video pauses, then shows the frame after or before the one shown.
    void stepFrame(int direction);
    // Saves the picture shown now; the note says under which name, or that it could not.
    void takeSnapshot();
    // The file's chapters, read from the engine once it knows them. The steps go to the next
    // chapter, or back by the previous rule; a choice from a menu is dropped unless it was
    // made for the file loaded now. Each move shows on the picture and is announced.
    void stepChapter(int direction);
    void chooseChapter(std::uint32_t load, int index);
    const std::vector<MediaChapter>& chapterList();
    // The chapter playing now, -1 when none.
    int currentChapter();

    // A file that was set playing and has not yet shown that it plays: the engine takes no
    // pause or seek then. Commands given meanwhile wait for it, in their order, and are
    // dropped when the file never starts or something else is played first.
    bool starting();
    // Runs the action once the starting file plays; false when too many already wait.
    bool whenStarted(std::function<void()> action);
    // Runs the commands that waited for the file, once it plays.
    void runWaitingCommands();
    // Whether moving pictures play, so the screen is to stay on. While a file starts the
    // engine reports neither playing nor a picture, so the answer given for the file before
    // stands: a walk from one video to the next never lets the screen go in between.
    bool keepsScreenOn();
    static constexpr std::size_t maxWaitingCommands = 16;

    // The engine's event callback; runs on the engine's threads and only hands the event
    // to the GUI thread, where onEngineEvent runs it.
    static void handleProc(int type);
    void onEngineEvent(int type);

    bool createMediaPlayer(int kind);
    // Releases and deletes the engine, if any.
    void destroyEngine();
    bool loadMedia(const QString& path);
    void applyVolume();
    void refreshVideoVisibility();
    void refreshPictureShape();
    void refreshButtons();
    void refreshTime();
    // The frame steps learn where the engine's picture stands when it plays or pauses.
    void picturePlays();
    void pictureStopped();
    void refreshChapters();
    void setCurrentFile(const QString& path);
    static int mediaKindOf(const QString& path);

    // The windows the controller keeps current; null until start-up connects them.
    VideoView* videoView = nullptr;
    ControlsView* controlsView = nullptr;

    // Longest wait for the engine to leave the playing state after a pause or stop.
    static constexpr unsigned long engineWaitLimitMs = 5000;
    // How often, and how long, a play asks whether the engine's sound has started.
    static constexpr int audioPollMs = 5;
    static constexpr unsigned long audioWaitLimitMs = 2000;
    static constexpr std::int64_t seekStepMs = 5000;
    static constexpr int volumeStep = 10;

    MediaPlayer* mediaPlayer = nullptr;
    PlayListData playList;
    QString filePath;
    QString fileName;
    std::int32_t volume = 100;
    bool muted = false;
    std::int32_t mediaKind = 0;

private:
    // How the file in the engine was reached: opened by the user, or by a walk of the play
    // list in a direction, wrapping round its ends (Previous, Next) or not (the end of a file).
    struct Arrival {
        bool byUser;
        int direction;
        bool wraps;
    };

    void waitWhilePlaying();
    // Sets the track, then shows and announces what plays now.
    void switchTrack(bool subtitles, int id);
    // Plays from the chapter's start, then shows and announces it.
    void goToChapter(int index);
    // Gives the engine the speed, then shows and announces it.
    void speedChanged();
    // Shows a text on the picture, says it to screen readers and writes it in the log.
    void tell(const QString& text);
    // The engine plays the file and knows what it holds: a length or a position.
    bool playsFile();

    void applyVolumeWhenAudioStarts(unsigned id, unsigned long waited);
    bool audioReady();
    void volumeChanged();
    void reportLoadFailure();
    // The engine gave up on the file, or ended it without it ever having a length or a
    // position: a file that cannot play, as opposed to a short one that played.
    bool cannotPlay(int state);
    // Forgets a file the engine could not play and drops it from the play list; the user
    // is told when they asked for it, a walk moves on without a word.
    void dropUnplayable();
    // Plays the first entry from index on, in the walk's direction, that loads, dropping
    // those that do not.
    void moveOn(int index, Arrival walk);

    Arrival arrival{true, +1, true};

    // Tells the current wait for the engine's sound from those of earlier plays.
    unsigned audioWaitId = 0;

    std::uint32_t loads = 0;
    // The file in the engine has not had its starting tracks set yet.
    bool trackDefaultsPending = false;
    bool startPending = false;
    std::vector<std::function<void()>> waitingCommands;
    bool screenOn = false;
    PlaybackSpeed speed;
    FrameStepper frameSteps{[this] { refreshTime(); }};
    Snapshots snapshots{[this](const QString& text) { tell(text); }};
    Chapters chapters;
};

#include "playback/PlayLogic.h"

#include "platform/AppGlobals.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Shell.h"
#include "playback/ControlsView.h"
#include "playback/MediaPlayer.h"
#include "playback/TrackChoice.h"
#include "playback/TrackPick.h"
#include "playback/VideoView.h"
#include "res/Product.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <array>

namespace {

struct KindRow {
    const char16_t* extension;
    int kind;
};

// Extensions (after the last '.', lower-cased) with an engine kind of their own; anything
// else is played by the libvlc engine (kind 1).
constexpr KindRow kindTable[] = {
    {u"swf", kindNoEngine},
    {u"fla", kindNoEngine},
};

using Action = void (PlayLogic::*)();

struct EventRow {
    int type;
    const char* diagnostic;
    std::array<Action, 8> actions;
};

// What each engine event does, in order, on the GUI thread.
constexpr EventRow eventTable[] = {
    {eventPlaying,
     "handleProc: libvlc_MediaPlayerPlaying\n",
     {&PlayLogic::picturePlays, &PlayLogic::refreshVideoVisibility, &PlayLogic::refreshPictureShape,
      &PlayLogic::applyVolume, &PlayLogic::refreshButtons, &PlayLogic::applyTrackDefaults,
      &PlayLogic::refreshChapters, &PlayLogic::runWaitingCommands}},
    {eventPaused,
     "handleProc: libvlc_MediaPlayerPaused\n",
     {&PlayLogic::refreshButtons, &PlayLogic::pictureStopped}},
    {eventStopped, "handleProc: libvlc_MediaPlayerStopped\n", {&PlayLogic::refreshButtons}},
    {eventTimeChanged,
     nullptr,
     {&PlayLogic::refreshVideoVisibility, &PlayLogic::refreshPictureShape,
      &PlayLogic::refreshChapters, &PlayLogic::refreshTime, &PlayLogic::applyTrackDefaults,
      &PlayLogic::runWaitingCommands}},
};

} // namespace

PlayLogic::~PlayLogic() {
    destroyEngine();
}

void PlayLogic::destroyEngine() {
    frameSteps.forget();
    if (mediaPlayer == nullptr)
        return;
    mediaPlayer->release();
    delete mediaPlayer;
    mediaPlayer = nullptr;
}

void PlayLogic::reportLoadFailure() {
    platform::errorBox(mainWindow, QStringLiteral("Could not load the file"),
                       QString::fromUtf16(product::displayName));
}

bool PlayLogic::openFile(const QString& path) {
    stop();
    // Only a regular file reaches the engine, whichever way it came (the Open dialog, a drop,
    // another copy): a FIFO named .mp4 would block the first read of it for good.
    if (!playList.isSupported(path) || !platform::isReadableFile(path) || !loadMedia(path)) {
        reportLoadFailure();
        return false;
    }
    arrival = {true, +1, true};
    play();
    playList.loadFolder(path);
    return true;
}

bool PlayLogic::loadMedia(const QString& path) {
    const int kind = mediaKindOf(path);
    if (videoView == nullptr || !videoView->open(kind))
        return false;
    if (!createMediaPlayer(kind))
        return false;
    if (mediaPlayer == nullptr || !mediaPlayer->openMedia(path))
        return false;
    // The speed holds for every file, a new engine's too.
    mediaPlayer->setRate(speed.value());
    // The media in the engine is new: nothing of an earlier start waits for it, it starts
    // from its own tracks, not from those chosen for the file before, and tracks chosen in
    // a menu made for that one are not its own, even when it is the same path again.
    ++loads;
    frameSteps.forget();
    snapshots.forget();
    trackDefaultsPending = true;
    chapters.forget();
    startPending = false;
    waitingCommands.clear();
    setCurrentFile(path);
    mediaKind = kind;
    return true;
}

bool PlayLogic::createMediaPlayer(int kind) {
    if (mediaKind == kind && mediaPlayer != nullptr)
        return true;
    destroyEngine();
    mediaPlayer = makeEngine(kind);
    if (mediaPlayer == nullptr)
        return false;
    if (!mediaPlayer->initialize(mainWindow)) {
        destroyEngine();
        return false;
    }
    mediaPlayer->setWindow(videoView != nullptr ? videoView->renderWindow() : nullptr);
    mediaPlayer->attachEvents(&PlayLogic::handleProc);
    return true;
}

void PlayLogic::play() {
    while (mediaPlayer == nullptr) {
        if (filePath.isEmpty() || !loadMedia(filePath)) {
            stop();
            return;
        }
    }
    // A file the engine could not play is forgotten, not tried again.
    if (filePath.isEmpty()) {
        stop();
        return;
    }
    if (starting()) {
        // After any pause given while the file starts.
        whenStarted([this] { play(); });
        return;
    }
    if (mediaPlayer->getState() == statePlaying)
        return;
    mediaPlayer->play();
    startPending = true;
    if (videoView != nullptr)
        videoView->showRenderWindow(mediaPlayer->hasVideo());
    applyVolume();
    if (!audioReady())
        applyVolumeWhenAudioStarts(++audioWaitId, 0);
}

void PlayLogic::applyVolumeWhenAudioStarts(unsigned id, unsigned long waited) {
    // After a stop the engine takes no volume or mute until the new media's sound starts, a
    // moment after the play; asked again every few ms so that no sound at the old level gets
    // out. A later play, or an engine that never makes sound, ends the wait.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || waited >= audioWaitLimitMs)
        return;
    QTimer::singleShot(audioPollMs, app, [id, waited] {
        if (playLogic == nullptr || playLogic->audioWaitId != id ||
            playLogic->mediaPlayer == nullptr)
            return;
        if (playLogic->audioReady())
            playLogic->applyVolume();
        else
            playLogic->applyVolumeWhenAudioStarts(id, waited + audioPollMs);
    });
}

void PlayLogic::waitWhilePlaying() {
    // An engine that never leaves the playing state must not freeze the window.
    constexpr unsigned long pollMs = 100;
    for (unsigned long waited = 0; mediaPlayer->isPlaying() && waited < engineWaitLimitMs;
         waited += pollMs)
        platform::sleepMs(pollMs);
}

void PlayLogic::pause() {
    // The engine reports playing for a moment before it gives up on a file it cannot read;
    // a pause in that moment would hold the broken file, paused and unreported, for good. So
    // a pause while the file starts waits until it shows it plays: a length or a position.
    if (starting()) {
        whenStarted([this] { pause(); });
        return;
    }
    if (mediaPlayer == nullptr || !mediaPlayer->isPlaying() || !playsFile())
        return;
    mediaPlayer->pause();
    waitWhilePlaying();
}

void PlayLogic::togglePlay() {
    // Decided when the file plays: while it starts, it is neither playing nor paused yet.
    if (starting())
        whenStarted([this] { togglePlay(); });
    else if (isPlaying())
        pause();
    else
        play();
}

bool PlayLogic::playsFile() {
    return mediaPlayer != nullptr && mediaPlayer->getState() == statePlaying &&
           (mediaPlayer->getLength() > 0 || mediaPlayer->getTime() > 0);
}

bool PlayLogic::starting() {
    if (!startPending || mediaPlayer == nullptr)
        return false;
    switch (mediaPlayer->getState()) {
    case stateNothingSpecial:
    case stateOpening:
    case stateBuffering:
        return true;
    case statePlaying:
        return !playsFile();
    default:
        return false;
    }
}

bool PlayLogic::whenStarted(std::function<void()> action) {
    // A caller that sends commands faster than a file starts must not fill the memory.
    if (!starting() || waitingCommands.size() >= maxWaitingCommands)
        return false;
    waitingCommands.push_back(std::move(action));
    return true;
}

bool PlayLogic::keepsScreenOn() {
    if (!starting())
        screenOn = mediaPlayer != nullptr && mediaPlayer->getState() == statePlaying &&
                   mediaPlayer->hasVideo();
    return screenOn;
}

void PlayLogic::runWaitingCommands() {
    if (!startPending || !playsFile())
        return;
    startPending = false;
    // Taken first: a command may stop the file or open another, which starts a new list.
    const std::vector<std::function<void()>> commands = std::move(waitingCommands);
    waitingCommands.clear();
    for (const auto& command : commands)
        command();
}

void PlayLogic::stop() {
    ++audioWaitId; // a stopped engine makes no sound to wait for
    // Commands for the file that was starting are not carried over to another.
    startPending = false;
    waitingCommands.clear();
    snapshots.forget();
    if (mediaPlayer != nullptr) {
        mediaPlayer->stop();
        waitWhilePlaying();
    }
    if (controlsView != nullptr)
        controlsView->resetTime();
}

bool PlayLogic::isPlaying() {
    return mediaPlayer != nullptr && mediaPlayer->isPlaying();
}

void PlayLogic::skip(int direction) {
    if (playList.count() < 2 || playList.currentIndex() < 0)
        return;
    // A file that has just started and reports no position yet is not skipped.
    if (mediaPlayer != nullptr && mediaPlayer->getState() == statePlaying &&
        mediaPlayer->getTime() == 0)
        return;
    stop();
    moveOn(playList.currentIndex() + direction, {false, direction, true});
}

void PlayLogic::moveOn(int i, Arrival walk) {
    while (playList.count() > 0) {
        if (i < 0 || i >= playList.count()) {
            if (!walk.wraps) {
                // Past the folder's last file: stay stopped there.
                playList.setCurrent(playList.count() - 1);
                return;
            }
            i = i < 0 ? playList.count() - 1 : 0;
        }
        if (loadMedia(playList.pathAt(i))) {
            playList.setCurrent(i);
            arrival = walk;
            play();
            return;
        }
        // Moving forward, the following entry has already moved into i.
        playList.removeAt(i);
        if (walk.direction < 0)
            --i;
    }
}

bool PlayLogic::cannotPlay(int state) {
    return state == stateError ||
           (state == stateEnded && mediaPlayer->getLength() <= 0 && mediaPlayer->getTime() <= 0);
}

void PlayLogic::dropUnplayable() {
    platform::debugOutput("Playlogic: timerProc: Unplayable\n");
    stop();
    setCurrentFile(QString());
    const int current = playList.currentIndex();
    playList.removeAt(current);
    if (arrival.byUser) {
        reportLoadFailure();
        return;
    }
    if (current >= 0)
        moveOn(arrival.direction < 0 ? current - 1 : current, arrival);
}

void PlayLogic::timerProc() {
    if (mediaPlayer == nullptr)
        return;
    const int state = mediaPlayer->getState();
    if (state == statePlaying) {
        applyVolume();
        applyTrackDefaults();
        runWaitingCommands();
    } else if (cannotPlay(state)) {
        dropUnplayable();
    } else if (state == stateEnded) {
        platform::debugOutput("Playlogic: timerProc: Ended\n");
        stop();
        const int n = playList.count();
        const int current = playList.currentIndex();
        // After the folder's last file playback stays stopped.
        if (n >= 2 && current >= 0 && current != n - 1)
            moveOn(current + 1, {false, +1, false});
    }
}

bool PlayLogic::seekStep(int direction) {
    if (starting())
        return whenStarted([this, direction] { seekStep(direction); });
    if (mediaPlayer == nullptr)
        return false;
    const int state = mediaPlayer->getState();
    if (state != statePlaying && state != statePaused)
        return false;
    const std::int64_t t = mediaPlayer->getTime();
    if (t == 0)
        return false;
    const std::int64_t length = mediaPlayer->getLength();
    std::int64_t target;
    if (direction < 0)
        target = t > seekStepMs ? t - seekStepMs : 0;
    else
        target = t + seekStepMs < length ? t + seekStepMs : length;
    mediaPlayer->setTime(target);
    return true;
}

void PlayLogic::stepVolume(int direction) {
    if (muted)
        volume = 0;
    const int next = volume + (direction > 0 ? volumeStep : -volumeStep);
    setVolume(std::clamp(next, 0, 100));
}

void PlayLogic::setVolume(int value) {
    volume = std::clamp(value, 0, 100);
    muted = false;
    volumeChanged();
}

void PlayLogic::toggleMute() {
    muted = !muted;
    volumeChanged();
}

void PlayLogic::volumeChanged() {
    if (mediaPlayer != nullptr) {
        const int state = mediaPlayer->getState();
        if (state == statePlaying || state == statePaused)
            applyVolume();
    }
    if (controlsView != nullptr)
        controlsView->updateVolume();
}

bool PlayLogic::audioReady() {
    // The engine answers a negative volume while it has no audio output.
    return mediaPlayer != nullptr && mediaPlayer->getVolume() >= 0;
}

void PlayLogic::applyVolume() {
    // Without an audio output the engine takes nothing: calling it would only be repeated
    // on every tick.
    if (!audioReady())
        return;
    if (mediaPlayer->kind() == kindVlc) {
        // The libvlc engine keeps its level while muted.
        if (mediaPlayer->isMuted() != muted)
            mediaPlayer->toggleMute();
        if (muted)
            return;
    } else if (muted) {
        if (mediaPlayer->getVolume() != 0)
            mediaPlayer->setVolume(0);
        return;
    }
    if (volume != mediaPlayer->getVolume())
        mediaPlayer->setVolume(volume);
}

bool PlayLogic::canSkip() {
    return playList.count() >= 2 && playList.currentIndex() >= 0;
}

void PlayLogic::handleProc(int type) {
    // Runs on an engine thread, possibly inside the engine's own lock: only hand it over.
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    QMetaObject::invokeMethod(
        app,
        [type] {
            // Events that arrive after the controller is gone are dropped.
            if (playLogic != nullptr)
                playLogic->onEngineEvent(type);
        },
        Qt::QueuedConnection);
}

void PlayLogic::onEngineEvent(int type) {
    for (const EventRow& row : eventTable) {
        if (row.type != type)
            continue;
        if (row.diagnostic != nullptr)
            platform::debugOutput(row.diagnostic);
        for (Action action : row.actions)
            if (action != nullptr)
                (this->*action)();
        return;
    }
}

void PlayLogic::refreshVideoVisibility() {
    if (mediaPlayer == nullptr || videoView == nullptr)
        return;
    // Shows the video once a track is reported; never hides it.
    if (videoView->renderWindowHidden())
        videoView->showRenderWindow(mediaPlayer->hasVideo());
}

void PlayLogic::refreshPictureShape() {
    // The engine knows the picture a moment after it starts playing: asked again as the
    // time moves, the view keeps the answer and acts only on a change.
    if (mediaPlayer != nullptr && videoView != nullptr)
        videoView->setPictureShape(mediaPlayer->pictureShape());
}

void PlayLogic::picturePlays() {
    frameSteps.playing();
}

void PlayLogic::pictureStopped() {
    // Only a paused picture: a pause event can come late, after a stop or another file.
    if (mediaPlayer != nullptr && mediaPlayer->getState() == statePaused && mediaPlayer->hasVideo())
        frameSteps.paused(*mediaPlayer);
}

void PlayLogic::refreshButtons() {
    if (controlsView != nullptr)
        controlsView->updateButtons();
}

void PlayLogic::refreshTime() {
    if (controlsView != nullptr)
        controlsView->updateTime();
}

void PlayLogic::setCurrentFile(const QString& path) {
    filePath = path;
    fileName = fileNameOf(path);
}

int PlayLogic::mediaKindOf(const QString& path) {
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return kindVlc;
    const QString ext = asciiLower(QStringView(path).mid(dot + 1));
    for (const KindRow& row : kindTable)
        if (ext == QStringView(row.extension))
            return row.kind;
    return kindVlc;
}

namespace {

// Files beside a video that the engine shows as its subtitles, by extension.
constexpr const char16_t* subtitleExtensions[] = {u"srt", u"ass", u"ssa", u"vtt", u"sub",
                                                  u"idx", u"smi", u"sbv", u"ttml"};

bool subtitleFileBeside(const QString& video) {
    const qsizetype slash = video.lastIndexOf(u'/');
    const qsizetype dot = video.lastIndexOf(u'.');
    const QString base = dot > slash + 1 ? video.left(dot) : video;
    for (const char16_t* extension : subtitleExtensions)
        if (platform::isReadableFile(base + u'.' + QString::fromUtf16(extension)))
            return true;
    return false;
}

int positionOf(const std::vector<MediaTrack>& tracks, int id) {
    for (std::size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].id == id)
            return int(i);
    return -1;
}

} // namespace

void PlayLogic::applyTrackDefaults() {
    if (!trackDefaultsPending || mediaPlayer == nullptr || mediaPlayer->getState() != statePlaying)
        return;
    const std::vector<MediaTrack> audio = mediaPlayer->audioTracks();
    const std::vector<MediaTrack> subtitles = mediaPlayer->subtitleTracks();
    // The engine may report playing before it has read what the file holds; once the file
    // plays, whatever it lists is all there is.
    if (audio.empty() && subtitles.empty() && !playsFile())
        return;
    trackDefaultsPending = false;
    const TrackChoice engineChoice{mediaPlayer->audioTrack(), mediaPlayer->subtitleTrack()};
    const TrackChoice wanted = defaultTracks(audio, subtitles, engineChoice,
                                             subtitleFileBeside(filePath), desktopLanguages());
    if (wanted.audio >= 0 && wanted.audio != engineChoice.audio)
        mediaPlayer->setAudioTrack(wanted.audio);
    if (wanted.subtitle != engineChoice.subtitle)
        mediaPlayer->setSubtitleTrack(wanted.subtitle);
    platform::debugOutput(QStringLiteral("PlayLogic: tracks at start: %1, %2\n")
                              .arg(trackFeedback(false, audio, wanted.audio),
                                   trackFeedback(true, subtitles, wanted.subtitle))
                              .toUtf8()
                              .constData());
}

void PlayLogic::stepAudioTrack() {
    if (starting()) {
        whenStarted([this] { stepAudioTrack(); });
        return;
    }
    if (mediaPlayer == nullptr)
        return;
    applyTrackDefaults();
    const std::vector<MediaTrack> tracks = mediaPlayer->audioTracks();
    const int at = positionOf(tracks, mediaPlayer->audioTrack());
    switchTrack(false, tracks.empty() ? -1 : tracks[std::size_t(at + 1) % tracks.size()].id);
}

void PlayLogic::stepSubtitles() {
    if (starting()) {
        whenStarted([this] { stepSubtitles(); });
        return;
    }
    if (mediaPlayer == nullptr)
        return;
    applyTrackDefaults();
    const std::vector<MediaTrack> tracks = mediaPlayer->subtitleTracks();
    // Off, which a subtitle the list does not hold counts as, is before the first.
    const std::size_t next = std::size_t(positionOf(tracks, mediaPlayer->subtitleTrack()) + 1);
    switchTrack(true, next < tracks.size() ? tracks[next].id : subtitlesOff);
}

void PlayLogic::chooseTrack(const TrackPick& pick) {
    if (starting()) {
        whenStarted([this, pick] { chooseTrack(pick); });
        return;
    }
    if (mediaPlayer == nullptr)
        return;
    applyTrackDefaults();
    // The menu may have been made for a file that has since given way to another.
    if (pickHolds(pick, loads,
                  pick.subtitles ? mediaPlayer->subtitleTracks() : mediaPlayer->audioTracks()))
        switchTrack(pick.subtitles, pick.id);
}

void PlayLogic::switchTrack(bool subtitles, int id) {
    if (subtitles)
        mediaPlayer->setSubtitleTrack(id);
    else if (id >= 0)
        mediaPlayer->setAudioTrack(id);
    // What the engine plays now, which is what the user must be told even when it refused.
    const std::vector<MediaTrack> tracks =
        subtitles ? mediaPlayer->subtitleTracks() : mediaPlayer->audioTracks();
    const int current = subtitles ? mediaPlayer->subtitleTrack() : mediaPlayer->audioTrack();
    tell(trackFeedback(subtitles, tracks, current));
}

void PlayLogic::tell(const QString& text) {
    platform::debugOutput(QStringLiteral("PlayLogic: %1\n").arg(text).toUtf8().constData());
    if (mediaPlayer != nullptr)
        mediaPlayer->showText(text);
    if (videoView != nullptr)
        videoView->announce(text);
}

void PlayLogic::stepSpeed(int direction) {
    if (direction > 0)
        speed.faster();
    else
        speed.slower();
    speedChanged();
}

void PlayLogic::resetSpeed() {
    speed.reset();
    speedChanged();
}

bool PlayLogic::setSpeed(double rate) {
    const double before = speed.value();
    if (!speed.set(rate))
        return false;
    if (speed.value() != before)
        speedChanged();
    return true;
}

void PlayLogic::speedChanged() {
    if (mediaPlayer != nullptr)
        mediaPlayer->setRate(speed.value());
    tell(PlaybackSpeed::feedback(speed.value()));
}

void PlayLogic::stepFrame(int direction) {
    if (starting()) {
        whenStarted([this, direction] { stepFrame(direction); });
        return;
    }
    if (mediaPlayer == nullptr || !mediaPlayer->hasVideo())
        return;
    pause();
    const int state = mediaPlayer->getState();
    if (!mediaPlayer->isPlaying() && (state == statePaused || state == statePlaying))
        frameSteps.step(*mediaPlayer, direction);
}

void PlayLogic::takeSnapshot() {
    snapshots.take(mediaPlayer, filePath, mediaPlayer != nullptr ? mediaPlayer->pictureTime() : 0);
}

void PlayLogic::refreshChapters() {
    if (mediaPlayer != nullptr && mediaPlayer->getState() == statePlaying)
        chapters.refresh(*mediaPlayer, playsFile());
}

const std::vector<MediaChapter>& PlayLogic::chapterList() {
    refreshChapters();
    return chapters.list();
}

int PlayLogic::currentChapter() {
    const std::vector<MediaChapter>& list = chapterList();
    if (mediaPlayer == nullptr || list.empty())
        return -1;
    const int current = mediaPlayer->chapter();
    return current >= 0 && current < int(list.size()) ? current
                                                      : Chapters::at(list, mediaPlayer->getTime());
}

void PlayLogic::stepChapter(int direction) {
    if (starting()) {
        whenStarted([this, direction] { stepChapter(direction); });
        return;
    }
    const std::vector<MediaChapter>& list = chapterList();
    if (list.empty())
        return;
    const int current = currentChapter();
    const std::int64_t time = chapters.justMovedTo(current, platform::tickCount(), speed.value())
                                  ? list[std::size_t(current)].startMs
                                  : mediaPlayer->getTime();
    const std::optional<int> to = direction > 0 ? Chapters::next(int(list.size()), current)
                                                : Chapters::previous(list, current, time);
    if (to)
        goToChapter(*to);
}

void PlayLogic::goToChapter(int index) {
    if (!mediaPlayer->setChapter(index))
        return;
    chapters.movedTo(index, platform::tickCount());
    tell(Chapters::feedback(chapters.list(), index));
}

void PlayLogic::chooseChapter(std::uint32_t load, int index) {
    if (starting()) {
        whenStarted([this, load, index] { chooseChapter(load, index); });
        return;
    }
    // The menu may have been made for a file that has since given way to another.
    const std::vector<MediaChapter>& list = chapterList();
    if (load != loads || index < 0 || index >= int(list.size()))
        return;
    goToChapter(index);
}

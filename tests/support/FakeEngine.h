#pragma once

#include "playback/MediaPlayer.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// An engine that plays nothing: it keeps the state the controller drives it into and
// writes every call into a log that outlives it.
class FakeEngine : public MediaPlayer {
public:
    using Log = std::vector<std::string>;

    explicit FakeEngine(std::shared_ptr<Log> log, int kindValue = 1)
        : calls(std::move(log)), kindValue(kindValue) {}
    ~FakeEngine() override { calls->push_back("destroy"); }

    int kind() override { return kindValue; }
    bool initialize(QWidget*) override {
        calls->push_back("initialize");
        return initializeResult;
    }
    void release() override { calls->push_back("release"); }
    bool openMedia(const QString& path) override {
        calls->push_back("openMedia " + path.toStdString());
        if (failPaths.contains(path))
            return false;
        if (state == 3)
            stop();
        state = 0;
        time = 0;
        return true;
    }
    void play() override {
        calls->push_back("play");
        state = 3;
        if (soundOnPlay)
            sound = true;
    }
    bool isPlaying() override {
        if (lateLeft > 0) {
            --lateLeft;
            return true;
        }
        return stuckPlaying || state == 3;
    }
    void pause() override {
        calls->push_back("pause");
        lateLeft = lateChecks;
        if (state == 3)
            state = 4;
    }
    void stop() override {
        calls->push_back("stop");
        lateLeft = lateChecks;
        state = 5;
        sound = false;
        cachedLength = 0;
    }
    std::int64_t getTime() override { return time; }
    // Like the library after a pause: its time stays behind the picture it paused on, which
    // only its clock names. A seek reads back at once, and shows that time's picture.
    std::int64_t pictureTime() override { return shown.value_or(time); }
    std::int64_t getLength() override { return length; }
    void setTime(std::int64_t ms) override {
        calls->push_back("setTime " + std::to_string(ms));
        shown.reset();
        if (seeksArriveLate)
            arriving = ms;
        else
            time = ms;
    }
    // Like the library: without an audio output the level and mute read -1 and writes
    // are dropped; the level and mute last written come back with the next output.
    int getVolume() override { return sound ? volume : -1; }
    bool setVolume(int v) override {
        calls->push_back("setVolume " + std::to_string(v));
        if (!sound)
            return false;
        volume = v;
        return true;
    }
    int getState() override { return state; }
    void setWindow(QWidget* w) override {
        calls->push_back("setWindow");
        window = w;
    }
    bool isMuted() override { return !sound || muted; }
    void toggleMute() override {
        calls->push_back("toggleMute");
        if (sound)
            muted = !muted;
    }
    bool hasVideo() override { return video; }
    // The tracks are there while a file is open, as the library lists them once it plays.
    std::vector<MediaTrack> audioTracks() override {
        return state == 3 || state == 4 ? audio : std::vector<MediaTrack>{};
    }
    std::vector<MediaTrack> subtitleTracks() override {
        return state == 3 || state == 4 ? subtitles : std::vector<MediaTrack>{};
    }
    int audioTrack() override { return currentAudio; }
    int subtitleTrack() override { return currentSubtitle; }
    bool setAudioTrack(int id) override {
        calls->push_back("setAudioTrack " + std::to_string(id));
        currentAudio = id;
        return true;
    }
    bool setSubtitleTrack(int id) override {
        calls->push_back("setSubtitleTrack " + std::to_string(id));
        currentSubtitle = id;
        return true;
    }
    void showText(const QString& text) override { shownTexts.push_back(text); }
    PictureShape pictureShape() override { return picture; }
    bool setRate(double r) override {
        calls->push_back("setRate " + QString::number(r).toStdString());
        playRate = r;
        return true;
    }
    double rate() override { return playRate; }
    FrameRate frameRate() override { return frames; }
    // Hands the picture over at once, on the caller's thread, or when finishGrab is called.
    bool grabPicture(std::function<void(GrabbedPicture)> done) override {
        calls->push_back("grabPicture");
        if (!grabs)
            return false;
        if (grabsLate)
            lateGrab = std::move(done);
        else
            done(grabbed);
        return true;
    }
    void finishGrab() { std::exchange(lateGrab, nullptr)(grabbed); }
    std::vector<MediaChapter> chapters() override { return chapterList; }
    int chapter() override { return currentChapter; }
    bool setChapter(int index) override {
        calls->push_back("setChapter " + std::to_string(index));
        if (index < 0 || index >= int(chapterList.size()))
            return false;
        currentChapter = index;
        return true;
    }

    std::shared_ptr<Log> calls;
    int kindValue;
    int state = 0;
    std::int64_t time = 0;
    std::optional<std::int64_t> shown; // the picture's time when the engine's time lags it
    std::int64_t length = 0;
    double playRate = 1.0;
    int volume = 100;
    bool muted = false;
    bool video = true;
    bool initializeResult = true;
    bool stuckPlaying = false; // reports playing whatever it is told
    int lateChecks = 0;        // after a pause or stop, so many checks still answer playing
    int lateLeft = 0;
    bool sound = true;       // an audio output exists: none after a stop
    bool soundOnPlay = true; // play starts the sound at once; else the test starts it
    QSet<QString> failPaths;
    std::vector<MediaTrack> audio;
    std::vector<MediaTrack> subtitles;
    int currentAudio = -1;
    int currentSubtitle = -1;
    QStringList shownTexts;
    QWidget* window = nullptr;
    PictureShape picture;
    FrameRate frames{25, 1};
    bool grabs = true;
    GrabbedPicture grabbed; // what a grab hands over
    bool grabsLate = false;
    std::function<void(GrabbedPicture)> lateGrab;
    bool seeksArriveLate = false; // a seek's time reads only once arrive() is called
    std::int64_t arriving = 0;
    void arrive() { time = arriving; }
    std::vector<MediaChapter> chapterList;
    int currentChapter = -1;
};

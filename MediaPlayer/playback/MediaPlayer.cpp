/*
 * Defaults for the optional parts of the engine interface: an engine that overrides none of them
 * reports kindNone, no tracks, chapters, picture shape or frame rate, and speed 1, and returns
 * false from every switch.
 */
#include "playback/MediaPlayer.h"

MediaPlayer::~MediaPlayer() = default;

int MediaPlayer::kind() {
    return kindNone;
}

void MediaPlayer::reserved(int) {}

std::int64_t MediaPlayer::pictureTime() {
    // An engine without a picture clock of its own falls back to its reported time.
    return getTime();
}

bool MediaPlayer::hasVideo() {
    return true;
}

void MediaPlayer::attachEvents(EngineEventHandler) {}

std::vector<MediaTrack> MediaPlayer::audioTracks() {
    return {};
}

std::vector<MediaTrack> MediaPlayer::subtitleTracks() {
    return {};
}

int MediaPlayer::audioTrack() {
    return -1;
}

int MediaPlayer::subtitleTrack() {
    return subtitlesOff;
}

bool MediaPlayer::setAudioTrack(int) {
    return false;
}

bool MediaPlayer::setSubtitleTrack(int) {
    return false;
}

void MediaPlayer::showText(const QString&) {}

PictureShape MediaPlayer::pictureShape() {
    return {};
}

bool MediaPlayer::setRate(double) {
    return false;
}

double MediaPlayer::rate() {
    return 1.0;
}

FrameRate MediaPlayer::frameRate() {
    return {};
}

bool MediaPlayer::grabPicture(std::function<void(GrabbedPicture)>) {
    return false;
}

std::vector<MediaChapter> MediaPlayer::chapters() {
    return {};
}

int MediaPlayer::chapter() {
    return -1;
}

bool MediaPlayer::setChapter(int) {
    return false;
}

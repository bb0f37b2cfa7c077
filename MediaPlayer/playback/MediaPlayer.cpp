#include "playback/MediaPlayer.h"

MediaPlayer::~MediaPlayer() = default;

int MediaPlayer::kind() {
    return kindNone;
}

void MediaPlayer::reserved(int) {}

bool MediaPlayer::hasVideo() {
    return true;
}

void MediaPlayer::attachEvents(EngineEventHandler) {}

#pragma once

// Which video track the engine plays, and what is known of it: the engine's track list
// (size, sample aspect, turn, frame rate) with what the file itself says (a sample aspect kept
// only in the stream, the colour description). One answer for everything that asks: the
// picture sink, the picture's shape, frame steps and snapshots.

#include "playback/MediaPlayer.h"
#include "playback/PictureColour.h"
#include "playback/StreamFacts.h"

#include <optional>
#include <vector>

struct libvlc_media_t;

// A video track as the engine lists it.
struct EngineVideoTrack {
    int id = 0;
    QSize size; // as stored, not turned
    int sarNum = 0;
    int sarDen = 0;
    int orientation = 0; // the engine's orientation (libvlc_video_orient_t)
    FrameRate rate;
};

struct VideoTrackFacts {
    int id = -1;
    PictureShape shape; // as the file stores it, not turned; square samples when unknown
    int orientation = 0;
    FrameRate rate;
    PictureColour colour;
};

// The track playing: the one with playingId, or, before the engine has said (a negative id),
// the first the file marks to be played, else the first. Each engine track is matched with
// the file's video track in the same place among the video tracks where both list as many,
// else with the file's track whose place among all its tracks is the engine's number. The file's
// sample aspect (its own, else its stream's) comes before the engine's.
std::optional<VideoTrackFacts> pickVideoTrack(const std::vector<EngineVideoTrack>& tracks,
                                              int playingId,
                                              const std::vector<VideoStreamFacts>& read);

// The same, from the media's track list. Safe on any thread: it takes the media's lock only,
// never the player's.
std::optional<VideoTrackFacts> playingVideoTrack(libvlc_media_t* media, int playingId,
                                                 const std::vector<VideoStreamFacts>& read);

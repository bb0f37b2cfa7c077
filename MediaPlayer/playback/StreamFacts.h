#pragma once

// What the file itself says of its tracks that the engine does not tell the player: each video
// track's colour description (the sample entry's `colr` box, else the stream's own signalling)
// and a sample aspect kept only in the stream's parameter sets; and which text tracks only
// carry the chapters' names (QuickTime and mp4 writers may keep them so, and the engine offers
// such a track as a subtitle). Read with FFmpeg's mp4 reader (the engine decodes with the same
// libraries), which decodes a video track's first picture to learn what its stream signals.
//
// The bytes come from outside: only the mp4 and QuickTime reader is used, non-regular files
// (a FIFO named .mp4) are refused before any read, and a read gives up when told to.

#include "playback/PictureColour.h"

#include <QByteArray>
#include <QSize>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct VideoStreamFacts {
    int index = 0;   // the track's place among the file's tracks, from 0
    int trackId = 0; // the file's number for the track
    QSize size;      // visible, as stored (not turned)
    // The file's (`pasp`) sample aspect, else the stream's; 0 when neither says.
    int sarNum = 0;
    int sarDen = 0;
    PictureColour colour;
    bool enabled = true; // the file marks the track to be played
    bool operator==(const VideoStreamFacts&) const = default;
};

struct StreamFacts {
    std::vector<VideoStreamFacts> video; // in the file's order
    // For each text track (QuickTime text and timed text) in the file's order: whether a
    // chapter reference points at it.
    std::vector<bool> chapterText;
    bool operator==(const StreamFacts&) const = default;
};

// Files with more tracks are not read: the reader's time grows with them.
inline constexpr int maxStreamTracks = 256;

// What the file at path (the file system's bytes) says; nothing when it cannot be read, is no
// regular file, has more than maxStreamTracks tracks, or cancel turned true.
StreamFacts readStreamFacts(const QByteArray& path, const std::atomic<bool>& cancel);
// The same, from bytes in memory.
StreamFacts readStreamFacts(const std::uint8_t* data, std::size_t size);

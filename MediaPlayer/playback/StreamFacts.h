#pragma once

// What the file itself says of its video tracks that the engine does not tell the player:
// each track's colour description (the sample entry's `colr` box, else the stream's own
// signalling) and a sample aspect kept only in the stream's parameter sets. Read with FFmpeg's
// mp4 reader (the engine decodes with the same libraries), which decodes a track's first
// picture to learn what its stream signals.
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
    int trackId = 0; // the file's number for the track, which the engine gives its track too
    QSize size;      // visible, as stored (not turned)
    // The file's (`pasp`) sample aspect, else the stream's; 0 when neither says.
    int sarNum = 0;
    int sarDen = 0;
    PictureColour colour;
    bool enabled = true; // the file marks the track to be played
    bool operator==(const VideoStreamFacts&) const = default;
};

// The video tracks of the file at path (the file system's bytes), in the file's order; none
// when it cannot be read, is no regular file, or cancel turned true.
std::vector<VideoStreamFacts> readStreamFacts(const QByteArray& path,
                                              const std::atomic<bool>& cancel);
// The same, from bytes in memory.
std::vector<VideoStreamFacts> readStreamFacts(const std::uint8_t* data, std::size_t size);

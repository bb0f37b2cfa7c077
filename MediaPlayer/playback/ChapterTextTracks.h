#pragma once

// QuickTime and mp4 writers may keep a file's chapter names in a text track of their own,
// which the chapters point at. The engine can offer such a track as a subtitle: these read the
// file's boxes to tell which of its text tracks only carry chapter names.

#include <QByteArray>
#include <cstdint>
#include <vector>

class ChapterTextTracks {
public:
    // Longest movie header read; a larger one is left unread and no track is told apart.
    static constexpr std::int64_t maxMovieBytes = 32 << 20;

    // For each text track of the movie header ("moov" box contents), in the file's order:
    // whether a chapter reference points at it. Empty for a header that cannot be read.
    static std::vector<bool> inMovie(const QByteArray& moov);
    // The same for the file at the path (in the file system's bytes); empty for a file that is
    // no QuickTime or mp4 file, or cannot be read.
    static std::vector<bool> inFile(const QByteArray& path);
};

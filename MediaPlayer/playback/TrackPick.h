#pragma once

// A track chosen from a menu, with what tells which file it was chosen for. The menu stays
// open while files play on: one may end and the next start, or another copy of the program
// may hand a file over, before the choice comes back. The file is told by the controller's
// count of loads, as the same path can be loaded again; the track by the engine's id.

#include "playback/MediaPlayer.h"

#include <cstdint>
#include <optional>
#include <vector>

struct TrackPick {
    std::uint32_t load = 0; // which of the controller's loads the menu was made for
    bool subtitles = false;
    int id = subtitlesOff; // the engine's id of the track; subtitlesOff for Off

    bool operator==(const TrackPick&) const = default;
};

// The parameter a track menu's command carries its pick in.
std::intptr_t trackPickParam(const TrackPick& pick);
// The pick a command and its parameter carry; nullopt for a command of no track menu.
std::optional<TrackPick> trackPickOf(int command, std::intptr_t param);

// Whether the pick is for the file of the load, and names a track the file lists now (or
// Off, for the subtitles).
bool pickHolds(const TrackPick& pick, std::uint32_t load, const std::vector<MediaTrack>& tracks);

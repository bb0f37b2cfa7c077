#pragma once

#include "playback/TrackPick.h"

#include <cstdint>
#include <map>

class MediaPlayer;

namespace platform {
class Menu;
}

// The track each item of the track menus stands for, by the item's command.
using TrackMenuPicks = std::map<int, TrackPick>;

// Appends, after a separator, the "Sound Track" and "Subtitles" popups: one choice for each
// of the file's tracks in its order, the current one checked, Off first among the subtitles.
// A popup with nothing to choose is greyed. The engine may be null. The items' picks are
// for the file of the controller's load.
TrackMenuPicks appendTrackMenus(platform::Menu& menu, MediaPlayer* engine, std::uint32_t load);

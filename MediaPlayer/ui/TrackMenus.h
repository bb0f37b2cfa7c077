#pragma once

class MediaPlayer;

namespace platform {
class Menu;
}

// Appends, after a separator, the "Sound Track" and "Subtitles" popups: one choice for each
// of the file's tracks in its order, the current one checked, Off first among the subtitles.
// A popup with nothing to choose is greyed. The engine may be null.
void appendTrackMenus(platform::Menu& menu, MediaPlayer* engine);

#pragma once

// The control bar's controls as data: skin image, tooltip and the command a click posts.

#include "res/resource.h"

#include <array>
#include <span>

struct BarControl {
    int id;
    const char* png;     // PNG resource name
    const char* tooltip; // null: none
    int command;         // posted to the main window on a click; 0: none
    const char* name;    // what a screen reader calls it
};

std::span<const BarControl> barControls();
const BarControl* findBarControl(int id);

// The Open/Stop and Play/Pause slots for one engine state: the first two are shown and
// enabled, the last two hidden and disabled.
using ButtonOrder = std::array<int, 4>;
extern const ButtonOrder idleButtons;
extern const ButtonOrder playingButtons;
extern const ButtonOrder pausedButtons;

// The slider areas, in the order they are copied to the window.
inline constexpr std::array<int, 2> sliderIds = {IDC_VOLUME_BAR, IDC_TIME_BAR};

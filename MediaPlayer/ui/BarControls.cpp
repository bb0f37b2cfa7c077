/*
 * Lists the control bar's controls as a constant table that maps each control id to its skin
 * image, tooltip, command and spoken name. Alongside it are the Open/Stop and Play/Pause slot
 * orders for the idle, playing and paused states. findBarControl scans the table for an id and
 * returns null for an unknown one.
 */
#include "ui/BarControls.h"

#include "res/resource.h"

namespace {

// The two slider rows have no tooltip and command 0, so a click on them posts nothing.
constexpr BarControl table[] = {
    {IDC_OPEN, "IDB_OPEN", "Open", ID_OPEN, "Open"},
    {IDC_PLAY, "IDB_PLAY", "Play", ID_PLAY, "Play"},
    {IDC_PAUSE, "IDB_PAUSE", "Pause", ID_PAUSE, "Pause"},
    {IDC_STOP, "IDB_STOP", "Stop", ID_STOP, "Stop"},
    {IDC_PREV, "IDB_PREV", "Prev", ID_PREVIOUS, "Previous"},
    {IDC_NEXT, "IDB_NEXT", "Next", ID_NEXT, "Next"},
    {IDC_MUTE, "IDB_MUTE", "Mute On/Off", ID_MUTE, "Mute"},
    {IDC_TIME_BAR, "IDB_TIME_BKG", nullptr, 0, "Time"},
    {IDC_VOLUME_BAR, "IDB_VOLUME_BAR", nullptr, 0, "Volume"},
    // Both full-screen buttons toggle.
    {IDC_FULLSCREEN, "IDB_FULLSCREEN1", "Full Screen", ID_FULLSCREEN, "Full Screen"},
    {IDC_LEAVE_FULLSCREEN, "IDB_FULLSCREEN2", "Leave Full Screen", ID_FULLSCREEN,
     "Leave Full Screen"},
};

} // namespace

// Example: while playing, Stop and Pause are shown and Open and Play are hidden, while idle shows
// Open and Play.
const ButtonOrder idleButtons = {IDC_OPEN, IDC_PLAY, IDC_STOP, IDC_PAUSE};
const ButtonOrder playingButtons = {IDC_STOP, IDC_PAUSE, IDC_OPEN, IDC_PLAY};
const ButtonOrder pausedButtons = {IDC_STOP, IDC_PLAY, IDC_OPEN, IDC_PAUSE};

std::span<const BarControl> barControls() {
    return table;
}

// Linear search that returns a pointer into static storage, valid for the whole run.
const BarControl* findBarControl(int id) {
    for (const BarControl& c : table)
        if (c.id == id)
            return &c;
    return nullptr;
}

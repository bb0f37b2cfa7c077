/*
 * Keeps the key help for the command line as a constant table of key names and their effects,
 * returned as a span in display order.
 */
#include "res/Usage.h"

namespace {

// These texts are written by hand rather than derived from the accelerators, so a key changed
// there needs its line changed here too.
constexpr UsageKey keyTable[] = {
    {"Space", "play or pause"},
    {"Left, Right", "back or forward 5 s"},
    {"Up, Down", "volume up or down"},
    {"M", "mute on or off"},
    {"B", "next sound track"},
    {"V", "next subtitles, or off"},
    {"], [", "faster or slower (0.25x to 4x)"},
    {"=, Backspace", "normal speed"},
    {"Page Up, Page Down", "previous or next file in the folder"},
    {"F", "full screen on or off"},
    {"Esc", "leave full screen"},
    {"Ctrl+O", "open a file"},
    {"Alt+/", "about"},
    {"., ,", "next or previous frame (pauses)"},
    {"S", "save the picture to Pictures/Corvilo"},
    {"Shift+N, Shift+P", "next chapter, or back to this one's start or the one before"},
};

} // namespace

std::span<const UsageKey> usageKeys() {
    return keyTable;
}

/*
 * Holds the main window's keyboard table as constant data and returns it as a span; each row pairs
 * flags, a key and a command id from res/resource.h, so a key press reaches the same command as
 * the matching menu item or bar button.
 */
#include "res/Accelerators.h"

#include "res/resource.h"

using namespace platform;

namespace {

// Rows using VIRT name their key by virtual-key code; rows with bare FNOINVERT name a character
// instead, which is how '/', '[', ']', '=', '.' and ',' are matched.
constexpr std::uint8_t VIRT = FVIRTKEY | FNOINVERT;

// Several rows may share one command: Alt+/ and Alt+? both open About, and '=' and Backspace both
// reset the speed.
constexpr Accelerator table109[] = {
    {VIRT, 'F', ID_FULLSCREEN},
    {VIRT | FCONTROL, 'O', ID_OPEN},
    {VIRT, VK_LEFT, ID_BACKWARD},
    {VIRT, VK_RIGHT, ID_FORWARD},
    {VIRT, 'M', ID_MUTE},
    {VIRT, VK_NEXT, ID_NEXT},
    {VIRT, VK_SPACE, ID_PLAY},
    {VIRT, VK_PRIOR, ID_PREVIOUS},
    {VIRT, VK_DOWN, ID_VOLUME_DOWN},
    {VIRT, VK_UP, ID_VOLUME_UP},
    {FNOINVERT | FALT, '/', IDM_ABOUT},
    {FNOINVERT | FALT, '?', IDM_ABOUT},
    {VIRT, VK_ESCAPE, ID_LEAVE_FULLSCREEN},
    {VIRT, 'B', ID_NEXT_AUDIO_TRACK},
    {VIRT, 'V', ID_NEXT_SUBTITLES},
    {FNOINVERT, ']', ID_SPEED_UP},
    {FNOINVERT, '[', ID_SPEED_DOWN},
    {FNOINVERT, '=', ID_SPEED_NORMAL},
    {VIRT, VK_BACK, ID_SPEED_NORMAL},
    {FNOINVERT, '.', ID_NEXT_FRAME},
    {FNOINVERT, ',', ID_PREVIOUS_FRAME},
    {VIRT | FNOREPEAT, 'S', ID_SNAPSHOT}, // a held key makes one picture
    {VIRT | FSHIFT, 'N', ID_NEXT_CHAPTER},
    {VIRT | FSHIFT, 'P', ID_PREVIOUS_CHAPTER},
};

} // namespace

std::span<const Accelerator> mainAccelerators() {
    return table109;
}

#pragma once

#include <cstdint>

class QWidget;

namespace platform {

// Asks Qt for its X11 backend on a Wayland session (unless the user named another): the
// engine can only draw its picture into an X11 window.
void preferX11();

// Whether Qt will use its X11 backend (QT_QPA_PLATFORM unset or xcb).
bool usesX11();

// True when Qt will use another platform than X11, or when the X server named by DISPLAY
// accepts a connection. Asked before the application object is made: Qt ends the process
// with a core dump when it cannot connect.
bool displayReachable();

// The id the engine draws into: the window's X11 id, or 0 for no window.
std::uint32_t nativeWindowId(QWidget* window);

} // namespace platform

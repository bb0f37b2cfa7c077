#pragma once

#include <cstdint>

class QWidget;

namespace platform {

// Asks Qt for its X11 backend on a Wayland session (unless the user named another): the
// engine can only draw its picture into an X11 window.
void preferX11();

// The id the engine draws into: the window's X11 id, or 0 for no window.
std::uint32_t nativeWindowId(QWidget* window);

} // namespace platform

#pragma once

#include <QByteArray>

namespace platform {

// Makes an OpenGL context current on the display named by DISPLAY and describes it: the line
// "direct" or "indirect", then the renderer's name; or the line "noglx" and why none could
// be made. Loads Xlib and GLX by name, so only the probing process ever holds them; meant to
// run in a child process that ends right after.
QByteArray probeGlHere();

} // namespace platform

#pragma once

#include <QByteArray>

namespace platform {

// Makes an OpenGL context current on the display named by DISPLAY and describes it: the line
// "direct" or "indirect", then the renderer's name; or the line "noglx" and why none could
// be made. Loads Xlib and GLX by name, so only the probing process ever holds them; meant to
// run in a child process that ends right after.
QByteArray probeGlHere();

// Set in the probe's environment alone, to the id of the process that started it: the
// program then runs as the probe (see GlProbe) and nothing else.
inline constexpr char glProbeVariable[] = "CORVILO_GL_PROBE";

// Whether this process was started as the probe; asked first thing in main.
bool isGlProbeProcess();
// Writes probeGlHere's answer to standard output and ends the process. It ends at once,
// without probing, when the process that started it has gone, and it is killed when that
// process goes while it probes.
[[noreturn]] void runGlProbe();

} // namespace platform

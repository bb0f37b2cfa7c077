#pragma once

// Who draws OpenGL on this display: asked once, in a child process, so that the player
// itself never loads a graphics driver it will not use and a driver that crashes or hangs
// takes nothing with it.

#include <QString>

namespace platform {

struct GlProbeResult {
    enum class Status {
        notStarted, // no probe was started in this process
        noAnswer,   // the probe did not answer in time, or died
        noGlx,      // no usable GLX: see detail
        answered,   // a context was made current: renderer and direct hold
    };
    Status status = Status::notStarted;
    QString renderer; // GL_RENDERER
    bool direct = false;
    QString detail; // why GLX is not usable
};

// Starts the probe. Call it while the process has one thread (before the application object
// is made): the child it forks runs without threads of its own. Harmless when called again.
void startGlProbe();
// The probe's answer, waiting at most timeoutMs for it; the child is gone afterwards. The
// same answer on every later call.
GlProbeResult glProbeResult(int timeoutMs);
// Once the application object exists: takes the answer as soon as it comes, without waiting,
// so the child does not linger in a player that never opens a file.
void collectGlProbeInBackground();

} // namespace platform

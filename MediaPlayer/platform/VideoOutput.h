#pragma once

// How the engine shows its picture. Where OpenGL is done in software (virtual machines,
// remote desktops, hosts without a GPU driver) the engine's OpenGL output costs several
// times what its plain X11 outputs cost for the same picture; where a GPU does it, the
// engine's own choice is best.

#include "platform/GlProbe.h"

#include <QString>
#include <QStringView>

namespace platform {

enum class VideoOutput {
    engineChoice, // the engine's own choice: its OpenGL output where that works
    x11,          // the engine's X11 outputs: XVideo where the server has it, else plain X11
};

struct VideoOutputChoice {
    VideoOutput output = VideoOutput::engineChoice;
    bool forced = false; // named by CORVILO_VIDEO_OUTPUT
    QString reason;      // for the debug log
};

// Renderer names of OpenGL done on the processor (llvmpipe, softpipe, swrast, ...).
bool isSoftwareRenderer(QStringView renderer);

// The choice for an override value (CORVILO_VIDEO_OUTPUT: "auto", "gl" or "x11"; empty or
// anything else means auto) and what the probe found.
VideoOutputChoice chooseVideoOutput(QStringView overrideValue, const GlProbeResult& probe);

// Starts the OpenGL probe when the choice will need it: on X11, unless CORVILO_VIDEO_OUTPUT
// names an output. The choice is made as soon as the probe is over (answered, past its
// deadline, or ended with its owner), and the child is gone then. The caller owns the probe
// and keeps it until the choice is no longer asked for.
void startVideoOutputProbe(GlProbe& probe);

// The choice for this run, made once (from CORVILO_VIDEO_OUTPUT and the probe, waited for
// until probeWaitMs after it started) and written to the debug log with its reason.
const VideoOutputChoice& videoOutputChoice();
inline constexpr int probeWaitMs = 1500;

} // namespace platform

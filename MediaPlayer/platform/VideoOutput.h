#pragma once

// How the picture is shown. Where OpenGL is done in software (virtual machines, remote
// desktops, hosts without a GPU driver) the engine's OpenGL output costs several times what
// plain X11 costs for the same picture, and the engine's X11 output converts a paused picture
// again every 80 ms: there the player takes the decoded pictures and draws them itself.
// Where a GPU does OpenGL, the engine's own choice is best.

#include "platform/GlProbe.h"

#include <QString>
#include <QStringView>

namespace platform {

enum class VideoOutput {
    engineChoice, // the engine's own choice: its OpenGL output where that works
    x11,          // the engine's X11 outputs: XVideo where the server has it, else plain X11
    pictureSink,  // the engine hands each decoded picture to the player, which draws it
};

// The name the debug log and CORVILO_VIDEO_OUTPUT use for an output.
QString videoOutputName(VideoOutput output);

struct VideoOutputChoice {
    VideoOutput output = VideoOutput::engineChoice;
    bool forced = false; // named by CORVILO_VIDEO_OUTPUT
    QString reason;      // for the debug log
};

// Renderer names of OpenGL done on the processor (llvmpipe, softpipe, swrast, ...).
bool isSoftwareRenderer(QStringView renderer);

// The choice for an override value (CORVILO_VIDEO_OUTPUT: "auto", "gl", "x11" or "sink";
// empty or anything else means auto) and what the probe found.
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

/*
 * Chooses once per run how video is shown. An override value from the environment wins outright;
 * otherwise an OpenGL probe, started only on X11, decides between the engine's own output and the
 * player's picture sink. The state lives in this file: pendingProbe points at the caller's probe
 * while it runs, and madeChoice holds the result. makeChoice sets the result only once, so
 * whichever comes first, the probe's background completion or a call to videoOutputChoice, fixes
 * it, and a later result is ignored. The choice is logged with its reason when it is made.
 */
#include "platform/VideoOutput.h"

#include "platform/Display.h"
#include "platform/Shell.h"

#include <QStringList>

#include <optional>

namespace platform {
namespace {

using Status = GlProbeResult::Status;

// Without OpenGL in hardware the player draws the picture itself.
VideoOutputChoice automatic(const GlProbeResult& probe) {
    // Any answer that does not show hardware OpenGL falls to the picture sink; x11 is reached only
    // when the override names it.
    constexpr VideoOutput noGpu = VideoOutput::pictureSink;
    switch (probe.status) {
    case Status::notStarted:
        // An unprobed result leaves the choice to the engine rather than assuming there is no GPU.
        return {VideoOutput::engineChoice, false, QStringLiteral("OpenGL was not probed")};
    case Status::noAnswer:
        return {noGpu, false, QStringLiteral("the OpenGL probe gave no answer")};
    case Status::noGlx:
        return {noGpu, false, QStringLiteral("no usable GLX: ") + probe.detail};
    case Status::answered:
        break;
    }
    // Indirect rendering is refused before the renderer's name is read, so even a hardware
    // renderer reached through the X server goes to the sink.
    if (!probe.direct)
        return {noGpu, false,
                QStringLiteral("OpenGL is indirect (drawn through the X server): ") +
                    probe.renderer};
    if (isSoftwareRenderer(probe.renderer))
        return {noGpu, false, QStringLiteral("OpenGL is done in software: ") + probe.renderer};
    return {VideoOutput::engineChoice, false,
            QStringLiteral("OpenGL is done in hardware: ") + probe.renderer};
}

bool outputForced() {
    // Only the forced flag is read, so an empty probe result is enough; " X11 " counts as forced
    // once it is trimmed and lowered.
    return chooseVideoOutput(qEnvironmentVariable("CORVILO_VIDEO_OUTPUT"), {}).forced;
}

// The probe the choice waits for, until it is over; the choice once made.
GlProbe* pendingProbe = nullptr;
std::optional<VideoOutputChoice> madeChoice;

void makeChoice(const GlProbeResult& probe) {
    // The first call wins; a probe that ends after videoOutputChoice has answered changes nothing.
    if (madeChoice)
        return;
    madeChoice = chooseVideoOutput(qEnvironmentVariable("CORVILO_VIDEO_OUTPUT"), probe);
    const QString line = QStringLiteral("video output: %1 (%2)")
                             .arg(videoOutputName(madeChoice->output), madeChoice->reason);
    debugOutput(line.toUtf8().constData());
}

} // namespace

QString videoOutputName(VideoOutput output) {
    switch (output) {
    case VideoOutput::engineChoice:
        return QStringLiteral("gl");
    case VideoOutput::x11:
        return QStringLiteral("x11");
    case VideoOutput::pictureSink:
        return QStringLiteral("picture sink");
    }
    // Reached only for a value outside the enum, which gives an empty name.
    return {};
}

bool isSoftwareRenderer(QStringView renderer) {
    // Each name is matched as a case-insensitive substring: "llvmpipe (LLVM, 256 bits)" contains
    // "llvmpipe" and so counts as software.
    static const QStringList software{
        QStringLiteral("llvmpipe"),      QStringLiteral("softpipe"),
        QStringLiteral("swrast"),        QStringLiteral("software rasterizer"),
        QStringLiteral("lavapipe"),      QStringLiteral("mesa x11"),
        QStringLiteral("gdi generic"),   QStringLiteral("microsoft basic render"),
        QStringLiteral("mesa offscreen")};
    for (const QString& name : software)
        if (renderer.contains(name, Qt::CaseInsensitive))
            return true;
    // A blank renderer counts as software, so automatic picks the picture sink for it.
    return renderer.trimmed().isEmpty(); // a renderer that does not say is not trusted
}

VideoOutputChoice chooseVideoOutput(QStringView overrideValue, const GlProbeResult& probe) {
    // Trimming and lowering make " Sink " match "sink"; the note further down quotes the value as
    // it was given.
    const QString value = overrideValue.trimmed().toString().toLower();
    if (value == u"gl")
        return {VideoOutput::engineChoice, true, QStringLiteral("CORVILO_VIDEO_OUTPUT=gl")};
    if (value == u"x11")
        return {VideoOutput::x11, true, QStringLiteral("CORVILO_VIDEO_OUTPUT=x11")};
    if (value == u"sink")
        return {VideoOutput::pictureSink, true, QStringLiteral("CORVILO_VIDEO_OUTPUT=sink")};
    VideoOutputChoice choice = automatic(probe);
    // For example "opengl" falls through to the automatic choice, and its reason gains a note
    // naming the value that was not understood.
    if (!value.isEmpty() && value != u"auto")
        choice.reason +=
            QStringLiteral(" (CORVILO_VIDEO_OUTPUT=%1 is not one of auto, gl, x11, sink)")
                .arg(overrideValue);
    return choice;
}

void startVideoOutputProbe(GlProbe& probe) {
    // Nothing starts when the choice is made, a probe is already pending, the output is forced, or
    // the display is not X11; videoOutputChoice then decides without probe data.
    if (madeChoice || pendingProbe != nullptr || outputForced() || !usesX11())
        return;
    pendingProbe = &probe;
    probe.start(probeWaitMs);
    // The lambda keeps a reference to the caller's probe, so the probe must outlive this
    // completion.
    probe.collectInBackground([&probe] {
        makeChoice(probe.result());
        pendingProbe = nullptr;
    });
}

const VideoOutputChoice& videoOutputChoice() {
    // Waiting for the probe makes the choice through its end; without one, nothing was
    // probed.
    if (!madeChoice && pendingProbe != nullptr)
        makeChoice(pendingProbe->result());
    if (!madeChoice)
        makeChoice({});
    return *madeChoice;
}

} // namespace platform

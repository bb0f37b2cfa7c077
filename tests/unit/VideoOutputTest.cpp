/*
 * Checks that platform::chooseVideoOutput turns an override string and a GL probe result into an
 * output, a forced flag and a reason. The chosen output and forced flag must match each case, and
 * every choice must carry a non-empty reason. With no override, the picture sink is expected for
 * software renderers, an empty renderer name, indirect rendering, a missing GLX or a silent probe.
 * The engine's own choice is expected for named hardware and for a default probe. A recognised
 * override is forced whatever its letter case or blanks, while "auto" and unknown values are
 * treated as automatic and not forced.
 */
#include "platform/VideoOutput.h"

#include "NamedCases.h"

#include <gtest/gtest.h>

namespace {

using namedcases::PrintTo;
using platform::GlProbeResult;
using platform::VideoOutput;
using Status = GlProbeResult::Status;

// Builds an answered probe whose third field is true; the IndirectHardware case clears that field
// and gets the picture sink even with a hardware renderer name.
GlProbeResult direct(const char* renderer) {
    return {Status::answered, QString::fromUtf8(renderer), true, {}};
}

const GlProbeResult intel = direct("Mesa Intel(R) UHD Graphics 620 (KBL GT2)");

struct OutputCase {
    const char* name;
    const char* overrideValue;
    GlProbeResult probe;
    VideoOutput expected;
    bool forced;
};

class VideoOutputTest : public testing::TestWithParam<OutputCase> {};

TEST_P(VideoOutputTest, ChoosesByRendererUnlessTold) {
    const OutputCase& c = GetParam();
    const auto choice = platform::chooseVideoOutput(QString::fromUtf8(c.overrideValue), c.probe);
    // The reason is streamed into the failure message, so a wrong choice shows why it was made.
    EXPECT_EQ(choice.output, c.expected) << choice.reason.toStdString();
    EXPECT_EQ(choice.forced, c.forced);
    EXPECT_FALSE(choice.reason.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Renderers, VideoOutputTest,
    testing::Values(
        OutputCase{"Llvmpipe", "", direct("llvmpipe (LLVM 15.0.6, 256 bits)"),
                   VideoOutput::pictureSink, false},
        OutputCase{"Softpipe", "", direct("softpipe"), VideoOutput::pictureSink, false},
        OutputCase{"Swrast", "", direct("Software Rasterizer"), VideoOutput::pictureSink, false},
        OutputCase{"NoRendererName", "", direct(""), VideoOutput::pictureSink, false},
        OutputCase{"Intel", "", intel, VideoOutput::engineChoice, false},
        OutputCase{"Nvidia", "", direct("NVIDIA GeForce GTX 1060/PCIe/SSE2"),
                   VideoOutput::engineChoice, false},
        // Mesa names the compiler it uses: LLVM alone is no software rasteriser.
        OutputCase{"AmdWithLlvm", "",
                   direct("AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)"),
                   VideoOutput::engineChoice, false},
        OutputCase{"IndirectHardware",
                   "",
                   {Status::answered, intel.renderer, false, {}},
                   VideoOutput::pictureSink,
                   false},
        OutputCase{"NoGlx",
                   "",
                   {Status::noGlx, {}, false, "the display has no GLX"},
                   VideoOutput::pictureSink,
                   false},
        OutputCase{
            "ProbeSilent", "", {Status::noAnswer, {}, false, {}}, VideoOutput::pictureSink, false},
        OutputCase{"NotProbed", "", {}, VideoOutput::engineChoice, false}),
    caseName);

// Each forced case pairs an override with a probe that would pick something else on its own, so
// only obeying the override passes. "auto" with llvmpipe still yields the sink, and "vulkan" with
// Intel yields what the Intel probe alone gives.
INSTANTIATE_TEST_SUITE_P(
    Overrides, VideoOutputTest,
    testing::Values(OutputCase{"GlOnSoftware", "gl", direct("llvmpipe"), VideoOutput::engineChoice,
                               true},
                    OutputCase{"X11OnHardware", "x11", intel, VideoOutput::x11, true},
                    OutputCase{"LetterCaseAndBlanks", " X11 ", intel, VideoOutput::x11, true},
                    OutputCase{"SinkOnHardware", "sink", intel, VideoOutput::pictureSink, true},
                    OutputCase{"Auto", "auto", direct("llvmpipe"), VideoOutput::pictureSink, false},
                    OutputCase{"UnknownIsAuto", "vulkan", intel, VideoOutput::engineChoice, false}),
    caseName);

// An unknown override is not dropped silently: the reason names both it and the probed renderer.
TEST(VideoOutputReason, NamesTheRendererAndAnUnknownOverride) {
    const auto choice = platform::chooseVideoOutput(u"vulkan", direct("llvmpipe (LLVM 15)"));
    EXPECT_TRUE(choice.reason.contains(QStringLiteral("llvmpipe (LLVM 15)")));
    EXPECT_TRUE(choice.reason.contains(QStringLiteral("vulkan")));
}

} // namespace

#include "PrivateDisplay.h"
#include "platform/GlProbeChild.h"
#include "platform/VideoOutput.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The probe the engines' choice starts runs this program again.
    if (platform::isGlProbeProcess())
        platform::runGlProbe();
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
#ifdef CORVILO_TESTS_OWN_DISPLAY
    // An X server, window manager and session folders of this program's own, so that two
    // test programs run at once without taking each other's focus, windows or files. Made
    // before the application, which connects to it, and ended after it.
    PrivateDisplay display;
    if (!display.start()) {
        std::fprintf(stderr, "no private display: %s\n", qPrintable(display.error()));
        return 1;
    }
#endif
    QApplication app(argc, argv);
#ifdef CORVILO_TESTS_PLAY_VIDEO
    // The engines made here choose their output as the player does.
    platform::GlProbe probe;
    platform::startVideoOutputProbe(probe);
#endif
    return RUN_ALL_TESTS();
}

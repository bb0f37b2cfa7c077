#include "platform/GlProbeChild.h"
#include "platform/VideoOutput.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The probe the engines' choice starts runs this program again.
    if (platform::isGlProbeProcess())
        platform::runGlProbe();
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
    QApplication app(argc, argv);
#ifdef CORVILO_TESTS_PLAY_VIDEO
    // The engines made here choose their output as the player does.
    platform::GlProbe probe;
    platform::startVideoOutputProbe(probe);
#endif
    return RUN_ALL_TESTS();
}

#include "platform/VideoOutput.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS(); // listing needs no display
#ifdef CORVILO_TESTS_PLAY_VIDEO
    // The engines made here choose their output as the player does.
    platform::startVideoOutputProbe();
#endif
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "platform/ShmImage.h"
#include "PrivateDisplay.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace {

using Sharing = platform::ShmImage::Sharing;

// Whether the display DISPLAY names lists MIT-SHM.
bool listsSharedMemory() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const xcb_query_extension_reply_t* shm =
        xcb_connection_has_error(c) == 0 ? xcb_get_extension_data(c, &xcb_shm_id) : nullptr;
    const bool listed = shm != nullptr && shm->present != 0;
    xcb_disconnect(c);
    return listed;
}

// The test program's display, reached by its unix socket, takes the memory by descriptor. A
// display reached over TCP lists the extension all the same but cannot attach this client's
// memory: the image keeps no connection and pictures go another way.
TEST(ShmImageTest, SharesMemoryOnlyWhereTheServerAttachesIt) {
    {
        platform::ShmImage local;
        ASSERT_TRUE(local.open());
        EXPECT_EQ(local.sharing(), Sharing::fd);
        EXPECT_FALSE(local.image(QSize(100, 50)).isNull());
    }
    PrivateDisplay remote;
    ASSERT_TRUE(remote.start(QStringLiteral("320x240"), 10000, PrivateDisplay::Reach::tcp))
        << remote.error().toStdString();
    ASSERT_TRUE(qgetenv("DISPLAY").startsWith("127.0.0.1:"));
    ASSERT_TRUE(listsSharedMemory());
    platform::ShmImage overTcp;
    EXPECT_FALSE(overTcp.open());
    EXPECT_FALSE(overTcp.isOpen());
    EXPECT_EQ(overTcp.sharing(), Sharing::none);
    EXPECT_TRUE(overTcp.image(QSize(100, 50)).isNull());
}

} // namespace

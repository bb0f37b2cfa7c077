#include "platform/GlProbe.h"

#include "Waiting.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using platform::GlProbe;
using Status = platform::GlProbeResult::Status;

// Waits up to ms for the process to end, leaving it unreaped for its parent.
bool waitForEnd(pid_t pid, int ms) {
    const int handle = int(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0)
        return false;
    pollfd wait{handle, POLLIN, 0};
    const bool ended = ::poll(&wait, 1, ms) == 1;
    ::close(handle);
    return ended;
}

// The owner comes to the probe only after its deadline, on a busy machine or a slow start,
// when the child has long written its answer and gone: the answer counts all the same,
// whether the owner blocks for it or takes it from its event loop.
TEST(GlProbeTest, AnAnswerReadLateStillCounts) {
    for (const bool fromEventLoop : {false, true}) {
        SCOPED_TRACE(fromEventLoop ? "from the event loop" : "blocking");
        GlProbe probe;
        probe.start(0);
        ASSERT_TRUE(probe.running());
        ASSERT_TRUE(waitForEnd(probe.childId(), 10'000)) << "the probe never answered";
        if (fromEventLoop) {
            bool over = false;
            probe.collectInBackground([&] { over = true; });
            ASSERT_TRUE(waitFor([&] { return over; }, 5000, 5));
        }
        EXPECT_NE(probe.result().status, Status::noAnswer) << "the answer was thrown away";
        EXPECT_FALSE(probe.running());
    }
}

} // namespace

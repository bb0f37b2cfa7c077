/*
 * Tests the local-socket channel that carries window messages between copies of the player. A
 * ListenerThread listens under a numeric handle through a socket file at channelPath(handle)
 * inside the channel folder. sendMessageTo waits up to a timeout for the handler's answer,
 * postMessageTo only delivers, and isRemoteWindow tells whether a live listener holds the handle.
 * The recorder handler runs on the listener's thread, so the mutex guards messages.
 */
#include "platform/InstanceChannel.h"

#include "ChannelListeners.h"
#include "Waiting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace platform;

namespace {

constexpr std::uint32_t handle = 0x3a00007;

class InstanceChannelTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The folder is not created here; listen creates it with mode 0700. Tests that use no
        // listener call mkpath themselves.
        setChannelFolder(dir.path() + QStringLiteral("/corvilo"));
    }
    void TearDown() override { setChannelFolder(QString()); }

    // Messages the listener received, as (message, posted).
    std::vector<std::pair<UINT, bool>> received() {
        QMutexLocker lock(&mutex);
        return messages;
    }
    InstanceChannel::Handler recorder(LRESULT answer) {
        return [this, answer](UINT message, bool posted) {
            QMutexLocker lock(&mutex);
            messages.emplace_back(message, posted);
            return answer;
        };
    }

    QTemporaryDir dir;
    QMutex mutex;
    std::vector<std::pair<UINT, bool>> messages;
};

// Gives only the permission bits, or -1 if stat fails, so a missing path never matches an expected
// mode.
int modeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

TEST_F(InstanceChannelTest, SentMessagesAreAnsweredAndPostedOnesArrive) {
    ListenerThread listener(recorder(33271));
    ASSERT_TRUE(listener.listen(handle));
    EXPECT_EQ(modeOf(channelFolder()), 0700);
    // The mask keeps only the group and other bits, and all of them must be clear.
    EXPECT_EQ(modeOf(channelPath(handle)) & 077, 0) << "socket open to others";

    EXPECT_TRUE(isRemoteWindow(handle));
    // A sent message returns the handler's own answer, here 33271.
    EXPECT_EQ(sendMessageTo(handle, 33271, 3000), LRESULT(33271));
    EXPECT_TRUE(postMessageTo(handle, 33272));
    ASSERT_TRUE(waitFor([&] { return received().size() == 2; }, 3000));
    EXPECT_EQ(received()[0], std::make_pair(UINT(33271), false));
    EXPECT_EQ(received()[1], std::make_pair(UINT(33272), true));

    // Another handle is another window.
    EXPECT_FALSE(isRemoteWindow(handle + 1));
    EXPECT_FALSE(sendMessageTo(handle + 1, 33271, 3000));
}

TEST_F(InstanceChannelTest, AListenerThatNeverAnswersCostsTheTimeoutAndNoMore) {
    ASSERT_TRUE(QDir().mkpath(channelFolder()));
    RawSocketFile silent(handle, true);
    ASSERT_TRUE(silent.ok);
    QElapsedTimer clock;
    clock.start();
    // A silent listener costs the 700 ms timeout and no more, checked between 650 and 1500 ms.
    EXPECT_FALSE(sendMessageTo(handle, 33271, 700));
    EXPECT_GE(clock.elapsed(), 650);
    EXPECT_LT(clock.elapsed(), 1500);
}

TEST_F(InstanceChannelTest, AKilledCopysSocketFileIsTakenOverButALiveOneIsNot) {
    ASSERT_TRUE(QDir().mkpath(channelFolder()));
    RawSocketFile stale(handle, false);
    ASSERT_TRUE(stale.ok);
    ASSERT_TRUE(QFile::exists(channelPath(handle)));
    EXPECT_FALSE(isRemoteWindow(handle));
    QElapsedTimer clock;
    clock.start();
    // Nothing listens behind the stale file, so the connection is refused and the send fails at
    // once instead of waiting out the timeout.
    EXPECT_FALSE(sendMessageTo(handle, 33271, 3000));
    EXPECT_LT(clock.elapsed(), 1000) << "a refused connection must fail at once";

    ListenerThread first(recorder(1));
    ASSERT_TRUE(first.listen(handle));
    ListenerThread second(recorder(2));
    // While the first listener is alive, a second one cannot take its handle; the answer 1 below
    // shows the first still serves it.
    EXPECT_FALSE(second.listen(handle));
    EXPECT_EQ(sendMessageTo(handle, 33271, 3000), LRESULT(1));
}

TEST_F(InstanceChannelTest, ClosingTheChannelRemovesItsSocket) {
    {
        ListenerThread listener(recorder(0));
        ASSERT_TRUE(listener.listen(handle));
        ASSERT_TRUE(QFile::exists(channelPath(handle)));
    }
    // Leaving the scope destroys the listener, which closes the channel and removes its socket
    // file.
    EXPECT_FALSE(QFile::exists(channelPath(handle)));
    EXPECT_FALSE(isRemoteWindow(handle));
}

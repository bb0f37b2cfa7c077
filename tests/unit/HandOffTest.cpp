/*
 * Tests how a starting copy hands a file path to a running copy through the registry store and the
 * instance channel, and how the running copy reads and opens it. The fixture points the registry
 * file and the channel folder into a temporary directory, so each test starts from an empty store.
 * Tests arrange the store with storeValue, often start a listener with runningCopy, call
 * handOffFile, then check both the stored MainFrame_NewFile value and the messages the listener
 * recorded. The recording handler runs on the listener's thread, so received is read and written
 * only under the mutex.
 */
#include "settings/HandOff.h"

#include "ChannelListeners.h"
#include "NamedCases.h"
#include "PlayerFixture.h"
#include "Waiting.h"
#include "platform/AppGlobals.h"
#include "platform/Display.h"
#include "platform/Registry.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>
#include <future>
#include <gtest/gtest.h>

using namespace platform;
using namedcases::PrintTo;

namespace {

const QString displayName = QStringLiteral("Corvilo");
// Every test reads and writes MainFrame_Handle and MainFrame_NewFile under this one key.
const QString handOffKey = QStringLiteral("Software\\Corvilo");
constexpr std::uint32_t runningHandle = 0x2c00009;

// Encodes a DWORD as four little-endian bytes, so 0x01020304 becomes 04 03 02 01, the layout a
// REG_DWORD value is compared against.
QByteArray dword(std::uint32_t value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Builds UTF-16LE bytes with no terminator: each code unit goes out low byte first, so u'é'
// (0x00E9) gives E9 00. A character outside the BMP is already two QChars, so it comes out as two
// units.
QByteArray utf16(const QString& text) {
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

class HandOffTest : public testing::Test {
public:
    // Both overrides must be set before any test touches the store or the channel. The channel
    // folder is created here because listeners and socket files are made inside it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        setRegistryPath(dir.path() + QStringLiteral("/registry.db"));
        setChannelFolder(dir.path() + QStringLiteral("/run"));
        ASSERT_TRUE(QDir().mkpath(channelFolder()));
    }
    void TearDown() override {
        // Clears both overrides so that later tests do not point into this test's temporary
        // directory, which is removed along with the fixture.
        setRegistryPath(QString());
        setChannelFolder(QString());
    }

    // A failing ASSERT here returns only from this helper; the calling test keeps running and
    // fails later on the missing value.
    void storeValue(const QString& name, std::uint32_t type, const QByteArray& data) {
        const auto key = RegistryKey::create(handOffKey);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->write(name, type, data));
    }
    std::optional<RegistryValue> value(const QString& name) {
        const auto key = RegistryKey::open(handOffKey);
        // Gives nullopt both when the key was never created and when the value is absent.
        return key ? key->read(name) : std::nullopt;
    }
    // A running copy that answers the probe with probeAnswer and records what it gets.
    std::unique_ptr<ListenerThread> runningCopy(LRESULT probeAnswer = WM_APP_PROBE) {
        // Answers probeAnswer only to a sent WM_APP_PROBE; posted messages and every other message
        // get 0. Each message is recorded first, whatever the answer.
        auto copy = std::make_unique<ListenerThread>([this, probeAnswer](UINT m, bool posted) {
            QMutexLocker lock(&mutex);
            received.push_back(m);
            return posted || m != WM_APP_PROBE ? 0 : probeAnswer;
        });
        // EXPECT rather than ASSERT because this helper returns a value.
        EXPECT_TRUE(copy->listen(runningHandle));
        return copy;
    }
    bool gotNewFile() {
        QMutexLocker lock(&mutex);
        return std::count(received.begin(), received.end(), WM_APP_NEWFILE) > 0;
    }

    QTemporaryDir dir;
    QMutex mutex;
    std::vector<UINT> received;
};

} // namespace

// The parameter is the path's full length in UTF-16 units, counting its leading slash.
class HandOverPathTest : public HandOffTest, public testing::WithParamInterface<int> {};

TEST_P(HandOverPathTest, ReachesALiveCopyWhole) {
    // One slash plus GetParam() - 1 copies of 'é' gives exactly GetParam() units; for 260, that is
    // '/' followed by 259 'é'. A non-ASCII character makes both bytes of each unit matter.
    const QString path = u'/' + QString(GetParam() - 1, u'é');
    storeValue(QStringLiteral("MainFrame_Handle"), REG_DWORD, dword(runningHandle));
    const auto copy = runningCopy();

    EXPECT_TRUE(handOffFile(displayName, path));
    // handOffFile can return before the posted WM_APP_NEWFILE reaches the listener's thread, so
    // the test waits for it.
    ASSERT_TRUE(waitFor([&] { return gotNewFile(); }, 3000));
    const auto stored = value(QStringLiteral("MainFrame_NewFile"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, REG_SZ);
    // Even at 260 units the stored bytes are the path alone, with no trailing NUL.
    EXPECT_EQ(stored->data, utf16(path)) << "no terminator";
    EXPECT_EQ(readHandedOffFile(displayName), path);
}

// 260 units is the longest path that is handed over; the 261-unit case in NoHandOffTest is
// refused.
INSTANTIATE_TEST_SUITE_P(HandOff, HandOverPathTest, testing::Values(10, 259, 260),
                         [](const testing::TestParamInfo<int>& info) {
                             // Produces test names such as Units260.
                             return "Units" + std::to_string(info.param);
                         });

// Declared ahead so Refusal's arrange callback can take the fixture by reference.
class NoHandOffTest;

// One case in which nothing may be handed over. name feeds caseName, arrange builds the store and
// listeners, and pathUnits is the length of the path handed off, counting its slash.
struct Refusal {
    const char* name;
    std::function<void(NoHandOffTest&)> arrange; // may store a handle and start listeners
    int pathUnits;
};

// copy and socketFile are members so that the listener or socket file made in arrange lives on
// through the handOffFile call and the checks after it.
class NoHandOffTest : public CaseTest<HandOffTest, Refusal> {
public:
    void liveCopy(LRESULT probeAnswer) {
        storeValue(QStringLiteral("MainFrame_Handle"), REG_DWORD, dword(runningHandle));
        copy = runningCopy(probeAnswer);
    }

    std::unique_ptr<ListenerThread> copy;
    std::unique_ptr<RawSocketFile> socketFile;
};

// In each case the starting copy must run as a full copy, at once, and nothing is handed over.
TEST_P(NoHandOffTest, StartingCopyRunsOnItsOwn) {
    GetParam().arrange(*this);
    QElapsedTimer clock;
    clock.start();
    // The path is '/' plus pathUnits - 1 letters, so each case controls the exact length.
    EXPECT_FALSE(handOffFile(displayName, u'/' + QString(GetParam().pathUnits - 1, u'a')));
    // A refusal must not cost the three-second wait a silent listener can cost.
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_FALSE(value(QStringLiteral("MainFrame_NewFile")));
    // Checks for 200 ms that no WM_APP_NEWFILE arrives late.
    EXPECT_TRUE(holdsFor([&] { return !gotNewFile(); }, 200));
}

// The cases are: no handle stored; a handle whose socket file has no listener; a live copy whose
// handle is stored as REG_BINARY; a live copy that answers the probe with 0; and a 261-unit path,
// one unit past what the receiver takes.
INSTANTIATE_TEST_SUITE_P(
    HandOff, NoHandOffTest,
    testing::Values(Refusal{"NoHandleStored", [](NoHandOffTest&) {}, 20},
                    Refusal{"StaleHandle",
                            [](NoHandOffTest& t) {
                                t.storeValue(QStringLiteral("MainFrame_Handle"), REG_DWORD,
                                             dword(runningHandle));
                                // false makes a socket file with no listener behind it, so
                                // connecting to it is refused.
                                t.socketFile =
                                    std::make_unique<RawSocketFile>(runningHandle, false);
                            },
                            20},
                    Refusal{"HandleNotADword",
                            [](NoHandOffTest& t) {
                                t.liveCopy(WM_APP_PROBE);
                                // Overwrites the DWORD that liveCopy just stored with the same
                                // four bytes typed REG_BINARY, so only the value type differs.
                                t.storeValue(QStringLiteral("MainFrame_Handle"), REG_BINARY,
                                             dword(runningHandle));
                            },
                            20},
                    Refusal{"ForeignWindowAnswersOtherwise",
                            [](NoHandOffTest& t) { t.liveCopy(0); }, 20},
                    Refusal{"PathLongerThanTheReceiverTakes",
                            [](NoHandOffTest& t) { t.liveCopy(WM_APP_PROBE); }, 261}),
    caseName);

TEST_F(HandOffTest, AListenerThatNeverAnswersHoldsTheStartAtMostThreeSeconds) {
    storeValue(QStringLiteral("MainFrame_Handle"), REG_DWORD, dword(runningHandle));
    // true makes a socket that accepts connections but never answers.
    RawSocketFile silent(runningHandle, true);
    ASSERT_TRUE(silent.ok);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(handOffFile(displayName, QStringLiteral("/clip.mp4")));
    // 3600 ms leaves a margin over the three-second bound named in the test.
    EXPECT_LT(clock.elapsed(), 3600);
    EXPECT_FALSE(value(QStringLiteral("MainFrame_NewFile")));
}

// A raw MainFrame_NewFile value and what readHandedOffFile must return for it; an empty QString
// means the value is refused.
struct StoredPath {
    const char* name;
    std::uint32_t type;
    QByteArray data;
    QString expected;
};

using ReadHandedOffFileTest = CaseTest<HandOffTest, StoredPath>;

TEST_P(ReadHandedOffFileTest, TakesOnlyTextThatFits) {
    storeValue(QStringLiteral("MainFrame_NewFile"), GetParam().type, GetParam().data);
    EXPECT_EQ(readHandedOffFile(displayName), GetParam().expected);
}

// 260 units without a terminator are taken whole, while 261 give an empty string. Text stops at
// the first NUL unit. REG_BINARY is refused even when it holds text. A leading U+FEFF or U+FFFE is
// kept as part of the path.
INSTANTIATE_TEST_SUITE_P(
    HandOff, ReadHandedOffFileTest,
    testing::Values(
        StoredPath{"FullBufferWithoutTerminator", REG_SZ, utf16(QString(260, u'x')),
                   QString(260, u'x')},
        StoredPath{"LongerThanTheBuffer", REG_SZ, utf16(QString(261, u'x')), QString()},
        StoredPath{"EndsAtTheFirstNul", REG_SZ,
                   utf16(QStringLiteral("/a.mp4")) + QByteArray(2, 0) +
                       utf16(QStringLiteral("junk")),
                   QStringLiteral("/a.mp4")},
        StoredPath{"NotText", REG_BINARY, utf16(QStringLiteral("/a.mp4")), QString()},
        // Characters that a UTF-16 decoder takes for byte order marks.
        StoredPath{"StartsWithUFEFF", REG_SZ, utf16(u"\uFEFF/a.mp4"_qs), u"\uFEFF/a.mp4"_qs},
        StoredPath{"StartsWithUFFFE", REG_SZ, utf16(u"\uFFFE/a.mp4"_qs), u"\uFFFE/a.mp4"_qs}),
    caseName);

namespace {
// Acts like the player's procedure for the two hand-off messages. It answers the probe with
// WM_APP_PROBE and counts new-file messages in a dynamic property. Any other message goes to the
// default handling.
LRESULT probeAnsweringProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP_PROBE)
        return WM_APP_PROBE;
    if (message == WM_APP_NEWFILE) {
        // The property starts unset, and toInt() gives 0 for it, so the first message leaves the
        // count at 1.
        window->setProperty("newFiles", window->property("newFiles").toInt() + 1);
        return 0;
    }
    return defWindowProc(window, message, wParam, lParam);
}
} // namespace

// The whole road: the running copy publishes its window, a starting copy (here a thread of
// its own) probes it and posts the new file, and the window's procedure gets both.
TEST_F(HandOffTest, PublishedWindowAnswersThroughItsProcedure) {
    std::unique_ptr<QWidget> window(createWindow(probeAnsweringProc, QStringLiteral("main")));
    // Like the player's, the window already has children (its video window and bar).
    new QWidget(window.get());
    new QObject(window.get());
    ASSERT_TRUE(publishMainWindow(displayName, window.get()));
    const auto handle = value(QStringLiteral("MainFrame_Handle"));
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->type, REG_DWORD);
    // The stored DWORD is the window's native id, and that id is what the starting copy probes.
    EXPECT_EQ(handle->data, dword(nativeWindowId(window.get())));
    EXPECT_TRUE(publishMainWindow(displayName, window.get())) << "publishing again is harmless";

    // handOffFile runs on a thread of its own so this thread stays free for the window that must
    // answer the probe.
    auto starting = std::async(std::launch::async, [] {
        return handOffFile(displayName, QStringLiteral("/some/clip.mp4"));
    });
    // wait_for with zero time only polls the future, so waitFor keeps control while the hand-off
    // runs.
    ASSERT_TRUE(waitFor(
        [&] { return starting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        5000));
    EXPECT_TRUE(starting.get());
    // Exactly one new-file message must arrive.
    EXPECT_TRUE(waitFor([&] { return window->property("newFiles").toInt() == 1; }, 3000));
}

class OpenHandedOffFileTest : public ControllerFixture {
protected:
    // other is activated last so that the test can see window come to the front afterwards.
    // mainWindow is the global that openHandedOffFile acts on.
    void SetUp() override {
        ControllerFixture::SetUp();
        setRegistryPath(dir.path() + QStringLiteral("/registry.db"));
        window.show();
        other.show();
        other.activateWindow();
        mainWindow = &window;
    }
    void TearDown() override {
        // Reset before the base teardown, while window, a member, still exists.
        mainWindow = nullptr;
        setRegistryPath(QString());
        ControllerFixture::TearDown();
    }
    void handOver(const QString& path) {
        // Writes the path just as handOffFile stores it: REG_SZ with no terminator.
        const auto key = RegistryKey::create(handOffKey);
        ASSERT_TRUE(key);
        ASSERT_TRUE(key->write(QStringLiteral("MainFrame_NewFile"), REG_SZ, utf16(path)));
    }

    QWidget window;
    QWidget other;
};

TEST_F(OpenHandedOffFileTest, OpensTheFileAndComesToTheFront) {
    const QString clip = makeFiles({QStringLiteral("clip.mp4")});
    handOver(clip);
    openHandedOffFile();
    EXPECT_EQ(playLogic->filePath, clip);
    // Activation reaches the window system asynchronously, so the test waits up to two seconds for
    // it.
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &window; }, 2000));
}

TEST_F(OpenHandedOffFileTest, AMissingFileIsNotOpenedAndTheWindowStaysBehind) {
    handOver(pathOf(QStringLiteral("gone.mp4")));
    openHandedOffFile();
    EXPECT_TRUE(playLogic->filePath.isEmpty());
    EXPECT_TRUE(errorBoxes.empty());
    // A missing file is dropped silently: no error box appears, and for 200 ms the window is never
    // made active.
    EXPECT_TRUE(holdsFor([&] { return QApplication::activeWindow() != &window; }, 200));
}

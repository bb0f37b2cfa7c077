#include "ChannelListeners.h"
#include "Desktop.h"
#include "platform/Registry.h"
#include "settings/HandOff.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <limits>

namespace e2e {
namespace {

// A copy that hands its file over ends once the running copy has it (no window of its own,
// a clean exit); this only ends a hang, as a sanitized copy on a loaded machine starts slowly.
constexpr int handOffHangMs = 20000;
// Ten copies started at once take what the machine gives them: that each handed its file
// over (no window of its own, a clean exit) is what counts, and this only ends a hang.
constexpr int tenCopiesHangMs = 60000;

// Copies started with a file while another copy may run. All of them share one settings
// folder, so they meet through its registry as copies run by one user do.
class SingleCopyTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(config.isValid() && files.isValid());
        platform::setRegistryPath(config.filePath(QStringLiteral("corvilo/registry.db")));
    }
    void TearDown() override {
        for (auto& copy : others)
            copy->kill();
        platform::setRegistryPath(QString());
        DesktopTest::TearDown();
    }

    Launch with(const QStringList& args) const {
        Launch launch{args};
        launch.configHome = config.path();
        return launch;
    }
    // The running copy, idle, whose window later copies are to find.
    [[nodiscard]] bool startRunningCopy() {
        return start(with({})) && player->waitForTitle(QStringLiteral("Corvilo"), 3000);
    }
    // A copy of the long test clip at the path (relative to the test's folder).
    QString clip(const QString& relative) const {
        const QString path = files.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        return QFile::copy(clipPath(QStringLiteral("long.mp4")), path) ? path : QString();
    }
    // Another copy, started without waiting for anything.
    Player& spawn(const Launch& launch) {
        others.push_back(std::make_unique<Player>(launch));
        EXPECT_TRUE(others.back()->spawn());
        return *others.back();
    }
    // Waits up to ms for every copy to end; false when one still runs or more than `windows`
    // top-level windows were seen on the screen meanwhile.
    static bool endWithoutWindows(const std::vector<Player*>& copies, std::size_t windows, int ms) {
        std::size_t most = 0;
        const bool ended = waitFor(
            [&] {
                most = std::max(most, topWindows().size());
                return std::none_of(copies.begin(), copies.end(),
                                    [](Player* p) { return p->running(); });
            },
            ms, 10);
        EXPECT_LE(most, windows) << "top-level windows seen";
        EXPECT_TRUE(ended) << "copies still running after " << ms << " ms";
        return ended && most <= windows;
    }
    std::optional<std::uint32_t> publishedHandle() const {
        const auto key = platform::RegistryKey::open(QStringLiteral("Software\\Corvilo"));
        return key ? readMainWindowHandle(*key) : std::nullopt;
    }

    QTemporaryDir config;
    QTemporaryDir files;
    std::vector<std::unique_ptr<Player>> others;
};

// A path of exactly `length` characters in `base`, ending in name.
QString pathOfLength(const QString& base, int length, const QString& name) {
    QString path = base + u'/';
    const int folder = length - int(path.size()) - int(name.size()) - 1;
    return folder > 0 ? path + QString(folder, u'd') + u'/' + name : QString();
}

struct HandedFile {
    const char* name;
    std::function<QString(const QString& base)> path;
};

void PrintTo(const HandedFile& file, std::ostream* os) {
    *os << file.name;
}

class HandOverTest : public SingleCopyTest, public testing::WithParamInterface<HandedFile> {};

TEST_P(HandOverTest, RunningCopyPlaysTheFileAndComesToTheFrontWhileTheNewOneEnds) {
    ASSERT_TRUE(startRunningCopy());
    const auto running = player->mainWindow();
    ASSERT_TRUE(running);
    const QString file = clip(GetParam().path(files.path()));
    ASSERT_FALSE(file.isEmpty());

    // A window of another program in front of the running copy.
    Player& cover = spawn({{}});
    ASSERT_TRUE(waitFor([&] { return cover.mainWindow().has_value(); }, 5000));
    ASSERT_TRUE(activate(cover.mainWindow()->id));

    QElapsedTimer clock;
    clock.start();
    Player& starting = spawn(with({file}));
    EXPECT_TRUE(endWithoutWindows({&starting}, 2, handOffHangMs));
    EXPECT_EQ(starting.waitForExit(0), 0) << "ended after " << clock.elapsed() << " ms";

    const QString caption = QStringLiteral("Corvilo - ") + QFileInfo(file).fileName();
    EXPECT_TRUE(player->waitForTitle(caption, 3000)) << player->title().toStdString();
    EXPECT_TRUE(waitFor([&] { return activeWindow() == running->id; }, 3000))
        << "active: " << activeWindow().toStdString();
    EXPECT_TRUE(waitFor(
        [&] { return stackingOrder().value(stackingOrder().size() - 1) == running->id; }, 3000))
        << "on top: " << stackingOrder().join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Paths, HandOverTest,
    testing::Values(HandedFile{"ShortName",
                               [](const QString&) { return QStringLiteral("other.mp4"); }},
                    // The longest the receiving copy takes; a name cut short would be missing.
                    HandedFile{"PathOf259Characters",
                               [](const QString& base) {
                                   return pathOfLength(base, 259, QStringLiteral("far.mp4"))
                                       .mid(base.size() + 1);
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// A hand-off is quick: one that waits out a timeout on the way (the running copy's answer,
// the channel's) takes a second or more every time, where a loaded machine slows only some
// starts, so the quickest of a few is bounded. Under the sanitizers a start alone takes longer;
// the bound there still catches the channel's timeout.
#ifdef CORVILO_SANITIZED
constexpr int quickHandOffMs = 2500;
#else
constexpr int quickHandOffMs = 1000;
#endif

TEST_F(SingleCopyTest, AHandOffIsQuick) {
    ASSERT_TRUE(startRunningCopy());
    qint64 quickest = std::numeric_limits<qint64>::max();
    for (int attempt = 0; attempt < 3 && quickest >= quickHandOffMs; ++attempt) {
        const QString name = QStringLiteral("quick%1.mp4").arg(attempt);
        const QString file = clip(name);
        ASSERT_FALSE(file.isEmpty());
        QElapsedTimer clock;
        clock.start();
        Player& starting = spawn(with({file}));
        ASSERT_EQ(starting.waitForExit(handOffHangMs), 0);
        quickest = std::min(quickest, clock.elapsed());
        ASSERT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - ") + name, 3000));
    }
    EXPECT_LT(quickest, quickHandOffMs) << "the quickest hand-off took " << quickest << " ms";
}

// A copy that hands its file over starts no OpenGL probe: nothing of it is left once it has
// gone, not even where GLX would never answer, and it does not hold its standard output.
TEST_F(SingleCopyTest, ACopyThatHandsOverLeavesNothingRunning) {
    ASSERT_TRUE(startRunningCopy());
    const QString file = clip(QStringLiteral("other.mp4"));
    ASSERT_FALSE(file.isEmpty());
    OutputPipe output;
    Launch launch = with({file});
    launch.environment = {QStringLiteral("LD_LIBRARY_PATH=" CORVILO_HANGING_GL_DIR)};
    launch.standardOutput = output.writeEnd();
    Player& handing = spawn(launch);
    output.closeWriteEnd();
    const qint64 pid = handing.pid();
    EXPECT_EQ(handing.waitForExit(handOffHangMs), 0);
    EXPECT_TRUE(output.endsWithin(1000)) << "its standard output is still held";
    EXPECT_TRUE(glProbesOf(pid).empty());
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - other.mp4"), 3000));
}

struct DeadEnd {
    const char* name;
    // Leaves behind what an earlier copy would; false when that could not be arranged.
    std::function<bool(SingleCopyTest&, std::unique_ptr<RawSocketFile>&)> arrange;
    int boundMs; // from starting the new copy to its window
};

void PrintTo(const DeadEnd& end, std::ostream* os) {
    *os << end.name;
}

class DeadEndTest : public SingleCopyTest, public testing::WithParamInterface<DeadEnd> {
public:
    bool runAndClose() { return startRunningCopy() && player->closeAndWait(5000) == 0; }
    bool runAndKill() {
        if (!startRunningCopy())
            return false;
        const auto handle = publishedHandle();
        player->kill();
        // The socket file stays behind with nobody listening.
        return handle && QFileInfo::exists(platform::channelPath(*handle));
    }
    bool storeHandle(std::uint32_t handle) {
        const auto key = platform::RegistryKey::create(QStringLiteral("Software\\Corvilo"));
        QByteArray bytes(4, '\0');
        qToLittleEndian(handle, bytes.data());
        return key && key->write(QStringLiteral("MainFrame_Handle"), platform::REG_DWORD, bytes);
    }
};

// Whatever the earlier copy left, the new one starts on its own, plays its file and becomes
// the copy later ones hand their files to.
TEST_P(DeadEndTest, NewCopyStartsNormallyInTime) {
    std::unique_ptr<RawSocketFile> silent;
    ASSERT_TRUE(GetParam().arrange(*this, silent));
    const QString file = clip(QStringLiteral("mine.mp4"));

    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(start(with({file})));
    EXPECT_LT(clock.elapsed(), GetParam().boundMs);
    EXPECT_TRUE(player->waitForTitle(QStringLiteral("Corvilo - mine.mp4"), 3000))
        << player->title().toStdString();
    const auto window = player->mainWindow();
    ASSERT_TRUE(window);
    EXPECT_TRUE(waitFor(
        [&] {
            const auto handle = publishedHandle();
            return handle && QStringLiteral("0x") + QString::number(*handle, 16) == window->id;
        },
        3000));
}

constexpr std::uint32_t silentHandle = 0x7fff001;

INSTANTIATE_TEST_SUITE_P(
    LeftBehind, DeadEndTest,
    testing::Values(
        DeadEnd{"OldCopyHasEnded",
                [](SingleCopyTest& t, auto&) { return static_cast<DeadEndTest&>(t).runAndClose(); },
                3000},
        DeadEnd{"OldCopyWasKilled",
                [](SingleCopyTest& t, auto&) { return static_cast<DeadEndTest&>(t).runAndKill(); },
                3000},
        DeadEnd{"ListenerNeverAnswers",
                [](SingleCopyTest& t, std::unique_ptr<RawSocketFile>& silent) {
                    silent = std::make_unique<RawSocketFile>(silentHandle, true);
                    return silent->ok && static_cast<DeadEndTest&>(t).storeHandle(silentHandle);
                },
                probeTimeoutMs + 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// Any program of the same user can reach the channel: it carries the probe and the new-file
// message, and nothing else reaches the window (destroy, close, timer, a command, ...).
TEST_F(SingleCopyTest, OtherMessagesOverTheChannelLeaveTheCopyRunning) {
    ASSERT_TRUE(startRunningCopy());
    const auto handle = publishedHandle();
    ASSERT_TRUE(handle);
    for (const UINT message :
         {WM_DESTROY, WM_CLOSE, WM_PAINT, WM_TIMER, WM_COMMAND, WM_DROPFILES, 0xFFFFFFFFu}) {
        SCOPED_TRACE(message);
        EXPECT_TRUE(platform::postMessageTo(*handle, message));
        EXPECT_EQ(platform::sendMessageTo(*handle, message, probeTimeoutMs), LRESULT(0));
    }
    EXPECT_TRUE(holdsFor([&] { return player->running(); }, 1500))
        << player->errorOutput().toStdString();
    EXPECT_EQ(platform::sendMessageTo(*handle, WM_APP_PROBE, probeTimeoutMs), LRESULT(WM_APP_PROBE))
        << "the copy should still answer the probe";
    EXPECT_EQ(player->title(), QStringLiteral("Corvilo"));
    EXPECT_EQ(player->closeAndWait(), 0);
}

TEST_F(SingleCopyTest, TenCopiesStartedAtOnceAllHandOverToTheRunningOne) {
    ASSERT_TRUE(startRunningCopy());
    constexpr int copies = 10;
    QStringList names;
    for (int i = 0; i < copies; ++i) {
        names << QStringLiteral("many%1.mp4").arg(i);
        ASSERT_FALSE(clip(names.last()).isEmpty());
    }

    std::vector<Player*> starting;
    for (const QString& name : names)
        starting.push_back(&spawn(with({files.filePath(name)})));
    // Only the running copy's window, all along.
    EXPECT_TRUE(endWithoutWindows(starting, 1, tenCopiesHangMs));
    for (Player* p : starting)
        EXPECT_EQ(p->waitForExit(0), 0);

    const QRegularExpression playing(QStringLiteral("^Corvilo - many\\d\\.mp4$"));
    EXPECT_TRUE(waitFor([&] { return playing.match(player->title()).hasMatch(); }, 3000))
        << player->title().toStdString();
}

} // namespace
} // namespace e2e

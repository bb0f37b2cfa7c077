/*
 * Tests the main window procedure and its resources on top of PlayerFixture, whose fake engine
 * logs calls and exposes state, time, length and volume. Most tests feed mainWndProc a window
 * message directly, then check the globals playLogic, playWnd, mainWindow and fullScreen along
 * with the engine. Other tests deliver real Qt events for drops, run the modal About box, close
 * through the advertising library's answer, and read the accelerator and menu tables. SetUp points
 * the advertising library at a missing file, so a close goes ahead unless a test picks another
 * library.
 */
#include "NamedCases.h"
#include "PlayerFixture.h"

#include "app/Advertising.h"
#include "app/Entry.h"
#include "app/MainWindow.h"
#include "platform/Accelerators.h"
#include "platform/AppGlobals.h"
#include "platform/PathBytes.h"
#include "platform/Shell.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "res/Accelerators.h"
#include "res/Menus.h"
#include "res/resource.h"
#include "ui/PlayWnd.h"

#include <QApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWindow>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace {

using namedcases::PrintTo;

class MainWindowTest : public PlayerFixture {
protected:
    void SetUp() override {
        PlayerFixture::SetUp();
        // A missing library lets WM_CLOSE go ahead, so any test that closes the window really
        // tears it down.
        setAdsLibraryPath(dir.path() + "/no-such-libads.so");
    }
    void TearDown() override {
        setAdsLibraryPath(QString());
        PlayerFixture::TearDown();
    }

    // The id fills the whole WPARAM, so its high word is 0.
    LRESULT command(int id) { return mainWndProc(mainWindow, WM_COMMAND, WPARAM(id), 0); }

    // Opens a.mp4 of a three-file folder and leaves the engine in the given state.
    void playing(int state = 3) {
        // Opening b.mp4 out of three files gives Next and Previous a neighbour on each side. At
        // 20000 of 60000 ms, a 5000 ms seek either way stays inside the clip.
        makeFiles({"a.mp4", "b.mp4", "c.mp4"});
        ASSERT_TRUE(playLogic->openFile(pathOf("b.mp4")));
        engine()->state = state;
        engine()->time = 20000;
        engine()->length = 60000;
    }
};

// id is the command sent, and startState the engine state set before it; by the case names, 3 is
// playing, 4 paused and 5 stopped. check inspects the controller and the engine afterwards.
struct CommandCase {
    const char* name;
    int id;
    int startState;
    std::function<void(PlayLogic&, FakeEngine&)> check;
};

using CommandTest = CaseTest<MainWindowTest, CommandCase>;

TEST_P(CommandTest, ReachesTheController) {
    const CommandCase& c = GetParam();
    playing(c.startState);
    // Handled commands return 0.
    EXPECT_EQ(command(c.id), 0);
    ASSERT_NE(engine(), nullptr);
    c.check(*playLogic, *engine());
}

// Play toggles between 3 and 4 and starts a stopped engine. Close stops playback but leaves a
// paused engine paused. Forward and Backward move 20000 to 25000 and 15000. Next and Previous
// reach c.mp4 and a.mp4. Volume down reaches 90 in both the logic and the engine, and volume up
// gives 100.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandTest,
    ::testing::Values(
        CommandCase{"PlayWhilePlayingPauses", ID_PLAY, 3,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 4); }},
        CommandCase{"PlayWhilePausedPlays", ID_PLAY, 4,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 3); }},
        CommandCase{"PlayWhileStoppedPlays", ID_PLAY, 5,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 3); }},
        CommandCase{"Pause", ID_PAUSE, 3, [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 4); }},
        CommandCase{"Stop", ID_STOP, 4, [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 5); }},
        CommandCase{"CloseStopsPlaying", ID_CLOSE, 3,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 5); }},
        CommandCase{"CloseLeavesPausedAlone", ID_CLOSE, 4,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.state, 4); }},
        CommandCase{"Mute", ID_MUTE, 3,
                    [](PlayLogic& p, FakeEngine& e) {
                        EXPECT_TRUE(p.muted);
                        EXPECT_TRUE(e.muted);
                    }},
        CommandCase{"Forward", ID_FORWARD, 3,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.time, 25000); }},
        CommandCase{"Backward", ID_BACKWARD, 3,
                    [](PlayLogic&, FakeEngine& e) { EXPECT_EQ(e.time, 15000); }},
        CommandCase{"Next", ID_NEXT, 3,
                    [](PlayLogic& p, FakeEngine&) { EXPECT_EQ(p.fileName, "c.mp4"); }},
        CommandCase{"Previous", ID_PREVIOUS, 3,
                    [](PlayLogic& p, FakeEngine&) { EXPECT_EQ(p.fileName, "a.mp4"); }},
        CommandCase{"VolumeUp", ID_VOLUME_UP, 3,
                    [](PlayLogic& p, FakeEngine&) { EXPECT_EQ(p.volume, 100); }},
        CommandCase{"VolumeDown", ID_VOLUME_DOWN, 3,
                    [](PlayLogic& p, FakeEngine& e) {
                        EXPECT_EQ(p.volume, 90);
                        EXPECT_EQ(e.volume, 90);
                    }}),
    caseName);

TEST_F(MainWindowTest, FullScreenCommandsToggleAndLeave) {
    // Leaving full screen while windowed does nothing.
    command(ID_LEAVE_FULLSCREEN); // windowed: nothing
    EXPECT_FALSE(fullScreen);
    command(ID_FULLSCREEN);
    EXPECT_TRUE(fullScreen);
    EXPECT_TRUE(mainWindow->isFullScreen());
    command(ID_FULLSCREEN);
    EXPECT_FALSE(fullScreen);
    command(ID_FULLSCREEN);
    command(ID_LEAVE_FULLSCREEN);
    EXPECT_FALSE(fullScreen);
    EXPECT_FALSE(mainWindow->isFullScreen());
}

// The window manager may leave or take full screen on its own (or settle quick switches in
// another state than the last asked for); the mode, and so the next F, follow the window.
TEST_F(MainWindowTest, FullScreenModeFollowsTheWindowsRealState) {
    command(ID_FULLSCREEN);
    ASSERT_TRUE(fullScreen);
    // The window state changes behind the controller's back; the flag must follow after events are
    // processed.
    mainWindow->setWindowState(mainWindow->windowState() & ~Qt::WindowFullScreen);
    processEvents();
    EXPECT_FALSE(fullScreen);
    // The flag was brought back to false, so the next toggle enters full screen instead of leaving
    // it.
    command(ID_FULLSCREEN); // one press is enough to come back
    EXPECT_TRUE(mainWindow->isFullScreen());

    fullScreen = false; // as if a switch back had been asked for but not carried out
    mainWindow->setWindowState(mainWindow->windowState() | Qt::WindowFullScreen);
    // The WM_SIZE is sent synchronously, so the handler reads the window's real state again before
    // the check.
    platform::sendMessage(mainWindow, WM_SIZE, 0, 0);
    EXPECT_TRUE(fullScreen);
}

TEST_F(MainWindowTest, UnknownCommandGoesToTheDefaultHandling) {
    std::vector<std::pair<UINT, WPARAM>> seen;
    // The hook captures whatever reaches the default handling and returns 77, so the test can see
    // that the result is passed straight back.
    platform::setDefWindowProcHook([&](QWidget*, UINT m, WPARAM w, LPARAM) -> LRESULT {
        seen.emplace_back(m, w);
        return 77;
    });
    // High word 1 with the unknown id 40000: the whole WPARAM must reach the default handling
    // unchanged.
    const WPARAM wParam = (WPARAM{1} << 16) | 40000;
    EXPECT_EQ(mainWndProc(mainWindow, WM_COMMAND, wParam, 0), 77);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].first, WM_COMMAND);
    EXPECT_EQ(seen[0].second, wParam);
    // The high word is not looked at for known ids.
    seen.clear();
    // For a known id only the low word counts, so mute runs and nothing reaches the hook.
    EXPECT_EQ(mainWndProc(mainWindow, WM_COMMAND, (WPARAM{1} << 16) | ID_MUTE, 0), 0);
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(playLogic->muted);
}

TEST_F(MainWindowTest, OpenCommandAsksForAFileAndOpensIt) {
    makeFiles({"x.mp4"});
    QString title, filter;
    QString answer;
    // The hook stands in for the file dialog; an empty answer acts as a cancel.
    platform::setChooseOpenFileHook([&](QWidget*, const QString& t, const QString& f) {
        title = t;
        filter = f;
        return answer;
    });
    command(ID_OPEN); // cancelled
    EXPECT_EQ(title, "Select File");
    EXPECT_EQ(filter, "Media Files (*.mp4)");
    // A cancelled dialog creates no media player.
    EXPECT_EQ(playLogic->mediaPlayer, nullptr);
    answer = pathOf("x.mp4");
    command(ID_OPEN);
    EXPECT_EQ(playLogic->fileName, "x.mp4");
}

TEST_F(MainWindowTest, CaptionShowsTheFileOnlyWhilePlayingOrPaused) {
    // Before any file is open the caption is the bare name.
    updateTitle();
    EXPECT_EQ(mainWindow->windowTitle(), "Corvilo");
    playing();
    const struct {
        int state;
        const char* caption;
    } cases[] = {{3, "Corvilo - b.mp4"}, {4, "Corvilo - b.mp4"}, {0, "Corvilo"}, {1, "Corvilo"},
                 {5, "Corvilo"},         {6, "Corvilo"},         {7, "Corvilo"}};
    for (const auto& c : cases) {
        engine()->state = c.state;
        // Timer 100 is the tick that refreshes the caption. Only states 3 and 4 add the file name.
        mainWndProc(mainWindow, WM_TIMER, 100, 0);
        EXPECT_EQ(mainWindow->windowTitle(), c.caption) << c.state;
    }
}

// The names hold Qt's window-modified placeholder, a percent escape and a byte that is not UTF-8.
// Each must reach the window system as it stands, and the 0xE9 byte shows as U+FFFD.
TEST_F(MainWindowTest, CaptionShowsTheNameExactly) {
    const struct {
        QByteArray name;
        QString shown;
    } cases[] = {
        {"a[*]b.mp4", "a[*]b.mp4"},
        {"[*][*].mp4", "[*][*].mp4"},
        {"a%20b.mp4", "a%20b.mp4"},
        {"caf\xe9.mp4", "caf" + QString(QChar::ReplacementCharacter) + ".mp4"},
    };
    for (const auto& c : cases) {
        const QString path = pathOf(platform::pathFromBytes(c.name));
        // The file is created from the path's raw bytes, so the name on disk is exactly c.name.
        const int made = ::open(platform::pathBytes(path).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(made, 0) << c.name.constData();
        ::close(made);
        ASSERT_TRUE(playLogic->openFile(path));
        mainWndProc(mainWindow, WM_TIMER, 100, 0);
        // What the window system is given, after the toolkit's own reading of the text.
        ASSERT_NE(mainWindow->windowHandle(), nullptr);
        // The title is read from the QWindow, after QWidget has dealt with any placeholder.
        EXPECT_EQ(mainWindow->windowHandle()->title(), "Corvilo - " + c.shown);
    }
}

TEST_F(MainWindowTest, CaptionReadsMediaPlayerUntilTheFirstTick) {
    // Before the first timer tick the caption still reads Media Player.
    EXPECT_EQ(mainWindow->windowTitle(), "Media Player");
}

TEST_F(MainWindowTest, DropOpensOnlyTheFirstFile) {
    makeFiles({"one.mp4", "two.mp4", "three.mp4"});
    platform::DropFiles drop{{pathOf("one.mp4"), pathOf("two.mp4"), pathOf("three.mp4")}};
    // The DropFiles address travels in WPARAM, as a drop handle would.
    mainWndProc(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
    EXPECT_EQ(playLogic->fileName, "one.mp4");
    int opens = 0;
    for (const std::string& call : *log)
        opens += call.rfind("openMedia", 0) == 0;
    EXPECT_EQ(opens, 1);

    platform::DropFiles empty;
    // An empty drop changes nothing and shows no error.
    mainWndProc(mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(&empty), 0);
    EXPECT_EQ(playLogic->fileName, "one.mp4");
    EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(MainWindowTest, DropOfANameThatIsNotUtf8OpensThatFile) {
    const QString path = pathOf(platform::pathFromBytes("caf\xe9.mp4"));
    const int fd = ::open(platform::pathBytes(path).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    auto* mime = new QMimeData;
    // The URL is built from the percent-encoded raw bytes, so it carries 0xE9 itself rather than a
    // UTF-8 encoding of it.
    mime->setUrls({QUrl(QStringLiteral("file://") +
                        QString::fromLatin1(platform::pathBytes(path).toPercentEncoding("/")))});
    mainWindow->setAcceptDrops(true); // as start-up does
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    // Calling through QObject reaches the public virtual event(), which dispatches to the window's
    // own handler.
    static_cast<QObject*>(mainWindow)->event(&drop);
    // The event does not own the MIME data, so it is freed here after use.
    delete mime;
    EXPECT_EQ(playLogic->filePath, path);
    EXPECT_EQ(playLogic->playList.currentIndex(), 0);
    EXPECT_TRUE(errorBoxes.empty());
    ::unlink(platform::pathBytes(path).constData()); // the toolkit's clean-up cannot name it
}

// A drag of files over the shown window, as the window system delivers it: the window must
// take drops for the file to open.
TEST_F(MainWindowTest, FilesDroppedOnTheShownWindowOpen) {
    makeFiles({"one.mp4", "two.mp4"});
    mainWindow->show();
    // The centre may belong to a child such as the video window, and that child is what the window
    // system would send the drag to.
    QWidget* target = mainWindow->childAt(mainWindow->rect().center());
    if (target == nullptr)
        target = mainWindow;
    const QPoint at = target->mapFrom(mainWindow, mainWindow->rect().center());
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(pathOf("one.mp4")), QUrl::fromLocalFile(pathOf("two.mp4"))});

    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // Enter, move and drop must each be accepted, or the window system stops delivering the drag.
    ASSERT_TRUE(enter.isAccepted()) << "the window refused the drag";
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    EXPECT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // Of the two dropped files only the first is opened.
    EXPECT_EQ(playLogic->fileName, "one.mp4");
    EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(MainWindowTest, AboutBoxNamesTheProductAndCloses) {
    QString caption, text;
    // The zero timer fires inside the dialog's own event loop, once command() has opened it. The
    // first non-empty label gives the text checked.
    QTimer::singleShot(0, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        caption = modal->windowTitle();
        for (QLabel* label : modal->findChildren<QLabel*>())
            if (!label->text().isEmpty() && text.isEmpty())
                text = label->text();
        // Rejecting closes the dialog, so command() returns.
        static_cast<QDialog*>(modal)->reject(); // Esc / the close button
    });
    command(IDM_ABOUT);
    EXPECT_EQ(caption, "About");
    EXPECT_EQ(text, "Corvilo, Version 1.0");
}

TEST_F(MainWindowTest, RefusedCloseKeepsEverythingPlaying) {
    playing();
    // With this library the close is refused, so the window, the controller, the engine still
    // playing and playWnd all survive.
    setAdsLibraryPath(QStringLiteral(CORVILO_ADS_KEEP));
    mainWndProc(mainWindow, WM_CLOSE, 0, 0);
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(platform::isWindow(mainWindow));
    EXPECT_TRUE(mainWindow->isVisible());
    ASSERT_NE(playLogic, nullptr);
    ASSERT_NE(engine(), nullptr);
    EXPECT_EQ(engine()->state, 3);
    EXPECT_NE(playWnd, nullptr);
}

TEST_F(MainWindowTest, CloseStopsTearsDownAndDestroysInOrder) {
    // Only an answer of 2 keeps the player open.
    for (const QString& library :
         {pathOf("missing.so"), QStringLiteral(CORVILO_BUILD_DIR "/libads.so"),
          QStringLiteral(CORVILO_ADS_ANSWER_1), QStringLiteral(CORVILO_ADS_ANSWER_MINUS_1)}) {
        SCOPED_TRACE(library.toStdString());
        // Each close destroys the window, so a later pass creates it again.
        if (mainWindow == nullptr) {
            ASSERT_TRUE(initMainWindow());
        }
        log->clear();
        makeFiles({"a.mp4"});
        ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
        setAdsLibraryPath(library);
        QPointer<QWidget> window = mainWindow;
        // Cleared again after opening, so the log holds only what the exit caused.
        log->clear();
        platform::postMessage(window, WM_COMMAND, ID_EXIT, 0);
        // The exit is posted, so it runs only once events are processed.
        processEvents();
        // Stop, release and destroy must come in this order.
        EXPECT_EQ(*log, FakeEngine::Log({"stop", "release", "destroy"}));
        EXPECT_EQ(playLogic, nullptr);
        EXPECT_EQ(playWnd, nullptr);
        EXPECT_EQ(mainWindow, nullptr);
        // The window is deleted through a deferred delete; flushing those events lets the QPointer
        // show that it is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull());
    }
}

TEST_F(MainWindowTest, AcceleratorsKeepTheirStoredOrderAndKeys) {
    // The order and key text of every entry are checked. The About box has two keys, and normal
    // speed has two.
    const std::span<const platform::Accelerator> table = mainAccelerators();
    const struct {
        const char* keys;
        int cmd;
    } expected[] = {{"F", ID_FULLSCREEN},
                    {"Ctrl+O", ID_OPEN},
                    {"Left", ID_BACKWARD},
                    {"Right", ID_FORWARD},
                    {"M", ID_MUTE},
                    {"PgDown", ID_NEXT},
                    {"Space", ID_PLAY},
                    {"PgUp", ID_PREVIOUS},
                    {"Down", ID_VOLUME_DOWN},
                    {"Up", ID_VOLUME_UP},
                    {"Alt+/", IDM_ABOUT},
                    {"Alt+?", IDM_ABOUT},
                    {"Esc", ID_LEAVE_FULLSCREEN},
                    {"B", ID_NEXT_AUDIO_TRACK},
                    {"V", ID_NEXT_SUBTITLES},
                    {"]", ID_SPEED_UP},
                    {"[", ID_SPEED_DOWN},
                    {"=", ID_SPEED_NORMAL},
                    {"Backspace", ID_SPEED_NORMAL},
                    {".", ID_NEXT_FRAME},
                    {",", ID_PREVIOUS_FRAME},
                    {"S", ID_SNAPSHOT},
                    {"Shift+N", ID_NEXT_CHAPTER},
                    {"Shift+P", ID_PREVIOUS_CHAPTER}};
    ASSERT_EQ(table.size(), std::size(expected));
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(platform::toKeySequence(table[i]).toString(), expected[i].keys) << i;
        EXPECT_EQ(table[i].cmd, expected[i].cmd) << i;
    }
}

TEST_F(MainWindowTest, MenusHoldTheirCommands) {
    const MenuResource* context = findMenu(IDR_CONTEXT_MENU);
    ASSERT_NE(context, nullptr);
    ASSERT_EQ(context->popups.size(), 2u);
    std::vector<int> ids;
    // A 0 id is a separator.
    for (const MenuItem& item : context->popups[0].items)
        ids.push_back(item.id);
    EXPECT_EQ(ids, std::vector<int>({ID_OPEN, 0, ID_PLAY, ID_PAUSE, ID_STOP, ID_PREVIOUS, ID_NEXT,
                                     0, ID_FULLSCREEN, ID_LEAVE_FULLSCREEN, 0, ID_NEXT_FRAME,
                                     ID_PREVIOUS_FRAME, ID_SNAPSHOT, 0, ID_EXIT}));
    ASSERT_NE(findMenu(IDR_MAIN_MENU), nullptr);
    ASSERT_NE(findMenu(IDR_TRAY_MENU), nullptr);
    EXPECT_EQ(findMenu(IDR_MAIN_MENU)->popups[0].items[1].id, ID_CLOSE);
    // An id with no menu gives null.
    EXPECT_EQ(findMenu(999), nullptr);
}

TEST_F(MainWindowTest, WindowCarriesThePlayerIcon) {
    const QList<QSize> sizes = mainWindow->windowIcon().availableSizes();
    // Both the smallest and the largest icon sizes must be present.
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));
    EXPECT_TRUE(sizes.contains(QSize(256, 256)));
}

} // namespace

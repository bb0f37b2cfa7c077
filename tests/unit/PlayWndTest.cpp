/*
 * Tests the player's video window: cursor auto-hiding, greying and dispatch of the context menu,
 * double-click full screen, the render window's lifetime and geometry, the logo, and the credit
 * link. VideoWindowTest makes its own fields the tick and cursor sources, and turns the popup menu
 * and URL opening into recorders that fill shownMenus and openedUrls. It installs these hooks
 * before PlayerFixture builds the windows and clears them after the fixture is torn down.
 * Parameterized suites run case structs through CaseTest, named by caseName. Each test drives the
 * window directly or with sent messages and events, then checks flags, the recorded menus and
 * grabbed pixels.
 */
#include "NamedCases.h"
#include "PlayerFixture.h"

#include "platform/AppGlobals.h"
#include "platform/Browser.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/Resources.h"
#include "platform/Window.h"
#include "playback/EngineFactory.h"
#include "playback/PlayLogic.h"
#include "res/Menus.h"
#include "res/Product.h"
#include "res/resource.h"
#include "ui/PlayWnd.h"
#include "ui/WindowToolkit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <map>
#include <set>

namespace {

using namedcases::PrintTo;

// The player with the clock and the mouse in the test's hands, and the context menu and
// the browser replaced by recorders.
class VideoWindowTest : public PlayerFixture {
protected:
    // The hooks go in before PlayerFixture::SetUp so that the windows it creates already read the
    // fake clock and cursor. The menu hook records the greying of each popup and where it opened,
    // and returns choice as the picked command.
    void SetUp() override {
        platform::setTickSource([this] { return tick; });
        platform::setCursorSource([this] { return cursor; });
        platform::setTrackPopupMenuHook([this](const platform::Menu& menu, QPoint at) {
            shownMenus.push_back(snapshot(menu));
            shownAt = at;
            return choice;
        });
        platform::setOpenUrlHook([this](const QString& url) {
            openedUrls << url;
            return true;
        });
        PlayerFixture::SetUp();
    }
    // The fixture is torn down while the hooks are still in place, and they are cleared only
    // afterwards. The final check fails any test that leaves the cursor display count off zero.
    // The PNG hook is set only by BadLogoTest, but clearing it here covers every test.
    void TearDown() override {
        PlayerFixture::TearDown();
        platform::setTickSource(nullptr);
        platform::setCursorSource(nullptr);
        platform::setTrackPopupMenuHook(nullptr);
        platform::setOpenUrlHook(nullptr);
        platform::setPngResourceHook(nullptr);
        EXPECT_EQ(platform::cursorDisplayCount(), 0) << "the cursor was left hidden";
    }

    // Command id -> greyed, for every command item of a shown menu.
    static std::map<int, bool> snapshot(const platform::Menu& menu) {
        // Items with id 0 are left out, so the map's size counts only command items, as
        // MenuOffersOnlyTheFullScreenItemThatApplies relies on.
        std::map<int, bool> items;
        for (const platform::Menu::Item& item : menu.items())
            if (item.id != 0)
                items[item.id] = item.grayed;
        return items;
    }

    // Opens a.mp4 of a folder of three clips and leaves the engine in the state.
    void openAndSet(int state) {
        // The state is written straight into the fake engine after openFile, so each test picks
        // the state that openFile left, or overrides it.
        const QString a = makeFiles({"a.mp4", "b.mp4", "c.mp4"});
        ASSERT_TRUE(playLogic->openFile(a));
        ASSERT_NE(engine(), nullptr);
        engine()->state = state;
        engine()->length = 3000; // read far enough to know what it holds
    }

    // The rectangle is in global coordinates because the cursor source also hands out global
    // positions.
    QRect videoScreenRect() const {
        return QRect(playWnd->hwnd->mapToGlobal(QPoint(0, 0)), playWnd->hwnd->size());
    }

    // The video window as painted, children included, below the credit line.
    QImage videoBelowLink() const {
        // The 30-pixel strip skipped at the top holds the credit link, which is drawn light grey
        // and would otherwise count as non-black.
        const int top = 30;
        return playWnd->hwnd
            ->grab(QRect(0, top, playWnd->hwnd->width(), playWnd->hwnd->height() - top))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }

    // Masking with 0xFFFFFF drops alpha, so an opaque black pixel, 0xFF000000, counts as black.
    static int nonBlackPixels(const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += (image.pixel(x, y) & 0xFFFFFF) != 0 ? 1 : 0;
        return count;
    }

    // The hooks read these fields at call time. choice 0 stands for closing the menu without
    // picking an item.
    std::uint32_t tick = 1000;
    QPoint cursor{1, 1};
    int choice = 0;
    std::vector<std::map<int, bool>> shownMenus;
    QPoint shownAt;
    QStringList openedUrls;
};

// --- cursor hiding ----------------------------------------------------------------------

constexpr int noEngine = -1;

// start is the tick at which the cursor reaches its rest point and rest is the number of
// milliseconds waited there. move is the offset applied just before the second check. outside puts
// the rest point 20 pixels below the video window.
struct CursorCase {
    const char* name;
    int state;
    QPoint move;
    std::uint32_t start;
    std::uint32_t rest;
    bool outside;
    bool hidden;
};

using CursorHidingTest = CaseTest<VideoWindowTest, CursorCase>;

// The first call sees the cursor move from (1,1) to the rest point, which starts the still period
// at c.start. Example FiveSecondsStill: the second call comes at tick 6000, 5000 ms later, so the
// cursor is hidden. With 4999 ms it stays shown.
TEST_P(CursorHidingTest, HidesOnlyAfterFiveStillSecondsOverPlayingVideo) {
    const CursorCase& c = GetParam();
    if (c.state != noEngine)
        openAndSet(c.state);
    const QRect video = videoScreenRect();
    const QPoint rest =
        c.outside ? QPoint(video.center().x(), video.bottom() + 20) : video.center();

    tick = c.start;
    cursor = rest;
    playWnd->autoHideCursor(); // the move to the rest position counts
    cursor = rest + c.move;
    tick = c.start + c.rest;
    playWnd->autoHideCursor();

    EXPECT_EQ(playWnd->cursorHidden, c.hidden);
    EXPECT_EQ(platform::cursorDisplayCount(), c.hidden ? -1 : 0);
    const QCursor* shown = QGuiApplication::overrideCursor();
    EXPECT_EQ(shown != nullptr && shown->shape() == Qt::BlankCursor, c.hidden);
}

// 5 pixels in either direction is still no move, while 6 is. The wrap cases start 4096 ticks
// before the 32-bit tick wraps: 0xFFFFF000 + 5000 wraps to 904, and the elapsed time must still
// come out as 5000.
INSTANTIATE_TEST_SUITE_P(
    Cases, CursorHidingTest,
    testing::Values(
        CursorCase{"FiveSecondsStill", statePlaying, {0, 0}, 1000, 5000, false, true},
        CursorCase{"JustUnderFiveSeconds", statePlaying, {0, 0}, 1000, 4999, false, false},
        CursorCase{"FivePixelsIsNoMove", statePlaying, {5, -5}, 1000, 5000, false, true},
        CursorCase{"SixPixelsAcross", statePlaying, {6, 0}, 1000, 5000, false, false},
        CursorCase{"SixPixelsUp", statePlaying, {0, -6}, 1000, 5000, false, false},
        CursorCase{"AcrossTheTickWrap", statePlaying, {0, 0}, 0xFFFFF000u, 5000, false, true},
        CursorCase{
            "UnderFiveSecondsAcrossTheWrap", statePlaying, {0, 0}, 0xFFFFF000u, 4999, false, false},
        CursorCase{"Paused", statePaused, {0, 0}, 1000, 60000, false, false},
        CursorCase{"Stopped", stateStopped, {0, 0}, 1000, 60000, false, false},
        CursorCase{"NothingLoaded", noEngine, {0, 0}, 1000, 60000, false, false},
        CursorCase{"OutsideTheVideoWindow", statePlaying, {0, 0}, 1000, 60000, true, false}),
    caseName);

// Repeated still calls and a pause after hiding must not hide the cursor again or show it. Only a
// 6-pixel move shows it. The second call after the move checks that showing also counts just once,
// leaving the count at 0.
TEST_F(VideoWindowTest, HiddenCursorStaysHiddenUntilTheMouseMovesAndCountsOnce) {
    openAndSet(statePlaying);
    cursor = videoScreenRect().center();
    playWnd->autoHideCursor();
    tick += 5000;
    playWnd->autoHideCursor();
    ASSERT_TRUE(playWnd->cursorHidden);
    tick += 5000;
    playWnd->autoHideCursor();
    engine()->state = statePaused;
    playWnd->autoHideCursor();
    EXPECT_EQ(platform::cursorDisplayCount(), -1) << "hidden twice, or shown by the pause";

    cursor += QPoint(0, 6);
    playWnd->autoHideCursor();
    playWnd->autoHideCursor();
    EXPECT_FALSE(playWnd->cursorHidden);
    EXPECT_EQ(platform::cursorDisplayCount(), 0);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Moves are measured from the last counted position, not from the previous sample. At 1 s the
// cursor is 3 px away, which is no move. At 2 s it is 6 px away, which counts and restarts the
// still period. So at 5 s only 3000 ms have passed, and at 7 s the full 5000 have.
TEST_F(VideoWindowTest, SmallMovesAddUpToAMove) {
    openAndSet(statePlaying);
    cursor = videoScreenRect().center();
    playWnd->autoHideCursor();
    const std::uint32_t start = tick;
    // Three pixels a tick: the second tick is six away from where the counted move was.
    for (std::uint32_t t : {1000u, 2000u}) {
        tick = start + t;
        cursor += QPoint(3, 0);
        playWnd->autoHideCursor();
    }
    tick = start + 5000;
    playWnd->autoHideCursor();
    EXPECT_FALSE(playWnd->cursorHidden) << "the drift should have counted as a move at 2 s";
    tick = start + 7000;
    playWnd->autoHideCursor();
    EXPECT_TRUE(playWnd->cursorHidden);
}

// --- context menu -----------------------------------------------------------------------

struct MenuCase {
    // For noEngine cases the folder is loaded into the play list but nothing is opened.
    const char* name;
    int state;   // noEngine: nothing loaded
    int entries; // play list entries left
    // The exact set of command ids expected grey. Any other grey item fails the case.
    std::set<int> greyed;
    bool video = true; // the file has a picture
};

using ContextMenuTest = CaseTest<VideoWindowTest, MenuCase>;

// Without an engine, loading the folder gives the play list entries while no engine exists.
TEST_P(ContextMenuTest, GreysByState) {
    const MenuCase& c = GetParam();
    if (c.state != noEngine) {
        openAndSet(c.state);
        engine()->video = c.video;
    } else {
        makeFiles({"a.mp4", "b.mp4", "c.mp4"});
        playLogic->playList.loadFolder(pathOf("a.mp4"));
    }
    // Entries are removed from the end until c.entries are left, so 0 gives an empty list.
    while (playLogic->playList.count() > c.entries)
        playLogic->playList.removeAt(playLogic->playList.count() - 1);

    // WM_CONTEXTMENU is sent with zero parameters. Only the recorded popup is checked, not where
    // it opened.
    platform::sendMessage(playWnd->hwnd, WM_CONTEXTMENU, 0, 0);

    ASSERT_EQ(shownMenus.size(), 1u);
    std::set<int> greyed;
    for (const auto& [id, grey] : shownMenus[0])
        if (grey)
            greyed.insert(id);
    EXPECT_EQ(greyed, c.greyed);
}

// The table encodes these rules. Play is grey while playing or when the list is empty. Pause is
// grey unless playing. Stop is grey when stopped or idle. Previous and Next are grey with fewer
// than two entries. The frame steps and the snapshot are grey unless a file with a picture is
// playing or paused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContextMenuTest,
    testing::Values(MenuCase{"IdleEmpty",
                             noEngine,
                             0,
                             {ID_PLAY, ID_PAUSE, ID_STOP, ID_PREVIOUS, ID_NEXT, ID_NEXT_FRAME,
                              ID_PREVIOUS_FRAME, ID_SNAPSHOT}},
                    MenuCase{"IdleOneEntry",
                             noEngine,
                             1,
                             {ID_PAUSE, ID_STOP, ID_PREVIOUS, ID_NEXT, ID_NEXT_FRAME,
                              ID_PREVIOUS_FRAME, ID_SNAPSHOT}},
                    MenuCase{"IdleSeveral",
                             noEngine,
                             3,
                             {ID_PAUSE, ID_STOP, ID_NEXT_FRAME, ID_PREVIOUS_FRAME, ID_SNAPSHOT}},
                    MenuCase{"PlayingEmpty", statePlaying, 0, {ID_PLAY, ID_PREVIOUS, ID_NEXT}},
                    MenuCase{"PlayingOneEntry", statePlaying, 1, {ID_PLAY, ID_PREVIOUS, ID_NEXT}},
                    MenuCase{"PlayingSeveral", statePlaying, 3, {ID_PLAY}},
                    MenuCase{"PlayingSoundOnly",
                             statePlaying,
                             3,
                             {ID_PLAY, ID_NEXT_FRAME, ID_PREVIOUS_FRAME, ID_SNAPSHOT},
                             false},
                    MenuCase{
                        "PausedEmpty", statePaused, 0, {ID_PLAY, ID_PAUSE, ID_PREVIOUS, ID_NEXT}},
                    MenuCase{"PausedOneEntry", statePaused, 1, {ID_PAUSE, ID_PREVIOUS, ID_NEXT}},
                    MenuCase{"PausedSeveral", statePaused, 3, {ID_PAUSE}},
                    MenuCase{"PausedSoundOnly",
                             statePaused,
                             3,
                             {ID_PAUSE, ID_NEXT_FRAME, ID_PREVIOUS_FRAME, ID_SNAPSHOT},
                             false},
                    MenuCase{"StoppedEmpty",
                             stateStopped,
                             0,
                             {ID_PLAY, ID_PAUSE, ID_STOP, ID_PREVIOUS, ID_NEXT, ID_NEXT_FRAME,
                              ID_PREVIOUS_FRAME, ID_SNAPSHOT}},
                    MenuCase{"StoppedOneEntry",
                             stateStopped,
                             1,
                             {ID_PAUSE, ID_STOP, ID_PREVIOUS, ID_NEXT, ID_NEXT_FRAME,
                              ID_PREVIOUS_FRAME, ID_SNAPSHOT}},
                    MenuCase{"StoppedSeveral",
                             stateStopped,
                             3,
                             {ID_PAUSE, ID_STOP, ID_NEXT_FRAME, ID_PREVIOUS_FRAME, ID_SNAPSHOT}}),
    caseName);

// The cursor is set 7,9 away from the event's global position, so the last check shows the menu
// opens at the cursor source rather than the event's point. The first click goes to the render
// window while windowed; the second goes to the bare video window after fullScreen is set.
TEST_F(VideoWindowTest, MenuOffersOnlyTheFullScreenItemThatApplies) {
    openAndSet(statePlaying);
    const QPoint at = videoScreenRect().center();
    cursor = at + QPoint(7, 9);
    // A right click over the picture, then one over the bare video window.
    QContextMenuEvent overPicture(QContextMenuEvent::Mouse, QPoint(10, 10), at);
    QCoreApplication::sendEvent(playWnd->renderHwnd, &overPicture);
    fullScreen = true;
    QContextMenuEvent overVideo(QContextMenuEvent::Mouse, QPoint(10, 10), at);
    QCoreApplication::sendEvent(playWnd->hwnd, &overVideo);

    ASSERT_EQ(shownMenus.size(), 2u);
    EXPECT_TRUE(shownMenus[0].contains(ID_FULLSCREEN));
    EXPECT_FALSE(shownMenus[0].contains(ID_LEAVE_FULLSCREEN));
    EXPECT_FALSE(shownMenus[1].contains(ID_FULLSCREEN));
    EXPECT_TRUE(shownMenus[1].contains(ID_LEAVE_FULLSCREEN));
    EXPECT_EQ(shownAt, cursor) << "the menu opens at the cursor";
    // Open, Play .. Next, one full-screen item, Exit, the frame steps and the snapshot
    EXPECT_EQ(shownMenus[0].size(), 11u);
}

// With choice 0 the engine log must not grow. processEvents runs anything the chosen command
// queued before the state is checked. The second menu comes from the render window and must pause
// the engine.
TEST_F(VideoWindowTest, ChosenItemRunsItsCommandAndNoChoiceRunsNothing) {
    openAndSet(statePlaying);
    const std::size_t calls = log->size();
    choice = 0;
    platform::sendMessage(playWnd->hwnd, WM_CONTEXTMENU, 0, 0);
    processEvents();
    EXPECT_EQ(log->size(), calls);
    EXPECT_EQ(engine()->state, statePlaying);

    choice = ID_PAUSE;
    platform::sendMessage(playWnd->renderHwnd, WM_CONTEXTMENU, 0, 0);
    processEvents();
    EXPECT_EQ(engine()->state, statePaused);
}

// Both a null menu and a menu without a popup must return without calling the popup hook. loadMenu
// is given an id the test expects to have no menu, and must return null.
TEST_F(VideoWindowTest, MenuThatCannotBeBuiltShowsNothing) {
    playWnd->showContextMenu(nullptr);
    playWnd->showContextMenu(std::make_unique<platform::Menu>()); // no popup in it
    EXPECT_TRUE(shownMenus.empty());
    EXPECT_EQ(loadMenu(12345), nullptr);
}

// The same double-click toggles full screen whether it lands on the render window or on the bare
// video window around it.
TEST_F(VideoWindowTest, DoubleClickTogglesFullScreen) {
    openAndSet(statePlaying);
    const auto doubleClick = [](QWidget* target) {
        QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(20, 20), QPointF(20, 20), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &e);
    };
    doubleClick(playWnd->renderHwnd);
    processEvents();
    EXPECT_TRUE(fullScreen);
    doubleClick(playWnd->hwnd);
    processEvents();
    EXPECT_FALSE(fullScreen);
}

// --- render window and logo -------------------------------------------------------------

TEST_F(VideoWindowTest, OpenKeepsTheRenderWindowForTheSameKindAndDropsItForAnother) {
    // Opening again with the same engine kind reuses the same render widget but hides it.
    // kindNoEngine makes open fail and destroys the widget, which is checked through isWindow on
    // the old pointer.
    openAndSet(statePlaying);
    QWidget* render = playWnd->renderHwnd;
    ASSERT_TRUE(playWnd->renderWindowVisible());

    EXPECT_TRUE(playWnd->open(kindVlc));
    EXPECT_EQ(playWnd->renderHwnd, render);
    EXPECT_FALSE(playWnd->renderWindowVisible()) << "open leaves the render window hidden";

    EXPECT_FALSE(playWnd->open(kindNoEngine));
    EXPECT_EQ(playWnd->renderHwnd, nullptr);
    EXPECT_FALSE(platform::isWindow(render));
}

// The logo is centred with integer division, so odd leftovers put the extra pixel on the right and
// bottom. The comparison skips the credit link's strip.
TEST_F(VideoWindowTest, IdleWindowShowsTheLogoCentredOnBlack) {
    ASSERT_NE(playWnd->logo, nullptr);
    const QImage logo = playWnd->logo->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage expected(playWnd->hwnd->size(), QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        QPainter p(&expected);
        p.drawImage(
            QPoint((expected.width() - logo.width()) / 2, (expected.height() - logo.height()) / 2),
            logo);
    }
    const QImage shown = playWnd->hwnd->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Everything but the credit line's strip.
    EXPECT_EQ(shown.copy(0, 30, shown.width(), shown.height() - 30),
              expected.copy(0, 30, expected.width(), expected.height() - 30));
}

// Once stopped, logoShown turns true, yet the grab stays black because the render window still
// lies on top. The second half swaps the factory for one that builds engines without video. With
// the render window hidden, the logo shows, with more than 1000 lit pixels.
TEST_F(VideoWindowTest, PictureCoversTheLogoWhileAudioOnlyKeepsIt) {
    openAndSet(statePlaying);
    EXPECT_FALSE(playWnd->logoShown());
    EXPECT_EQ(nonBlackPixels(videoBelowLink()), 0);
    engine()->state = statePaused;
    EXPECT_FALSE(playWnd->logoShown());
    engine()->state = stateStopped; // the black render window still covers it
    EXPECT_TRUE(playWnd->logoShown());
    EXPECT_EQ(nonBlackPixels(videoBelowLink()), 0);

    // destroyEngine has to run before the next openFile so that the new engine comes from this
    // factory.
    setEngineFactory([this](int) -> MediaPlayer* {
        auto* e = new FakeEngine(log);
        e->video = false;
        return e;
    });
    playLogic->destroyEngine();
    ASSERT_TRUE(playLogic->openFile(pathOf("b.mp4")));
    ASSERT_EQ(engine()->state, statePlaying);
    EXPECT_FALSE(playWnd->renderWindowVisible());
    EXPECT_TRUE(playWnd->logoShown());
    EXPECT_GT(nonBlackPixels(videoBelowLink()), 1000);
}

struct LogoCase {
    const char* name;
    // nullopt makes the lookup find no resource at all.
    std::optional<QByteArray> bytes;
};

// The real images are read before the hook is installed, because afterwards every lookup goes
// through it. Names other than "142" and the listed ones get nullopt. The hook is set before
// VideoWindowTest::SetUp so the windows load their images through it.
class BadLogoTest : public CaseTest<VideoWindowTest, LogoCase> {
protected:
    void SetUp() override {
        // Every other image stays as it is.
        std::map<QString, std::optional<QByteArray>> real;
        for (const char* name :
             {"IDB_PLAY", "IDB_PAUSE", "IDB_STOP", "IDB_OPEN", "IDB_PREV", "IDB_NEXT", "IDB_MUTE",
              "IDB_FULLSCREEN1", "IDB_FULLSCREEN2", "IDB_BAR_BKG", "IDB_TIME_BALL", "IDB_TIME_BKG",
              "IDB_TIME_FORG", "IDB_VOLUME_BALL", "IDB_VOLUME_BAR"})
            real[QString::fromLatin1(name)] = platform::findPngResource(QString::fromLatin1(name));
        platform::setPngResourceHook([real](const QString& name) -> std::optional<QByteArray> {
            if (name == QStringLiteral("142"))
                return GetParam().bytes;
            const auto it = real.find(name);
            return it != real.end() ? it->second : std::nullopt;
        });
        VideoWindowTest::SetUp();
    }
};

// A missing or unreadable logo must not stop start-up. The window stays black and the credit link
// is still created.
TEST_P(BadLogoTest, LeavesTheIdleWindowPlainBlack) {
    ASSERT_NE(mainWindow, nullptr) << "start-up should go on without the logo";
    EXPECT_FALSE(playWnd->logoShown());
    EXPECT_EQ(nonBlackPixels(videoBelowLink()), 0);
    EXPECT_TRUE(platform::isWindow(playWnd->linkHwnd));
}

// The damaged case begins with the standard PNG signature followed by bytes that are not an image.
INSTANTIATE_TEST_SUITE_P(Cases, BadLogoTest,
                         testing::Values(LogoCase{"Missing", std::nullopt},
                                         LogoCase{"Damaged",
                                                  QByteArray("\x89PNG\r\n\x1a\n broken")}),
                         caseName);

// --- credit link ------------------------------------------------------------------------

TEST_F(VideoWindowTest, CreditLinkSitsTopRightAndOpensTheMakersSite) {
    // The link is 5 px from the top and the right edges, and the render window starts 10 px below
    // the link's height. Its painted pixels may only be greys from black up to C0C0C0, allowing
    // the in-between shades that edge smoothing produces. A press and release inside it must open
    // product::makerUrl once, through the URL hook.
    QWidget* link = playWnd->linkHwnd;
    ASSERT_TRUE(platform::isWindow(link));
    const QRect at = link->geometry();
    EXPECT_EQ(at.top(), 5);
    EXPECT_EQ(playWnd->hwnd->width() - (at.left() + at.width()), 5);
    EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(link->font().underline());
    // The render window starts 10 pixels below the link's height.
    openAndSet(statePlaying);
    EXPECT_EQ(playWnd->renderHwnd->y(), at.height() + 10);

    // Light grey text straight on the black.
    const QImage painted = playWnd->hwnd->grab(at).toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < painted.height(); ++y)
        for (int x = 0; x < painted.width(); ++x)
            colours.insert(painted.pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(colours.contains(0x000000));
    EXPECT_TRUE(colours.contains(0xC0C0C0));
    EXPECT_TRUE(std::all_of(colours.begin(), colours.end(), [](QRgb c) {
        return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) && qRed(c) <= 0xC0;
    })) << "only shades between black and the link's grey";

    const QPointF inside(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, inside, link->mapToGlobal(inside), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, link->mapToGlobal(inside),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &press);
    QCoreApplication::sendEvent(link, &release);
    EXPECT_EQ(openedUrls, QStringList{QString::fromUtf16(product::makerUrl)});
}

// The engine centres the picture in the whole render window: any part of it below the video
// window would hide the bottom of every picture narrower than the window.
TEST_F(VideoWindowTest, TheRenderWindowEndsAtTheVideoWindowsBottomEdge) {
    // After the link is destroyed, reopening must place the render window 10 px from the top, with
    // the rest of the height.
    openAndSet(statePlaying);
    const QRect video = playWnd->hwnd->rect();
    const QRect render = playWnd->renderHwnd->geometry();
    EXPECT_EQ(render.top(), playWnd->linkHwnd->height() + 10);
    EXPECT_EQ(render.bottom(), video.bottom());
    EXPECT_EQ(render.width(), video.width());

    platform::destroyWindow(playWnd->linkHwnd);
    openAndSet(statePlaying);
    EXPECT_EQ(playWnd->renderHwnd->geometry(), QRect(0, 10, video.width(), video.height() - 10));
}

// With plain X11 the engine scales each picture on the CPU, at about twice the cost when the
// fitted picture's width is odd.
TEST_F(VideoWindowTest, TheRenderWindowNarrowsToKeepThePicturesWidthEven) {
    // Example: in a 672-wide render window, odd is 662|1 = 663. The window narrows to 662 and is
    // centred at left (672 - 662) / 2 = 5, keeping its top and bottom.
    openAndSet(statePlaying);
    const QRect whole = playWnd->renderHwnd->geometry();
    ASSERT_GT(whole.width(), 20);
    // A picture as tall as the render window and of an odd width it fits in.
    const int odd = (whole.width() - 10) | 1;
    engine()->picture = {odd, whole.height(), 1, 1};
    // A time-changed event is what makes the window recompute the render window from the engine's
    // picture size.
    playLogic->onEngineEvent(eventTimeChanged);
    const QRect narrowed = playWnd->renderHwnd->geometry();
    EXPECT_EQ(narrowed.width(), odd - 1);
    EXPECT_EQ(narrowed.left(), (whole.width() - (odd - 1)) / 2);
    EXPECT_EQ(narrowed.top(), whole.top());
    EXPECT_EQ(narrowed.bottom(), whole.bottom());

    // An even width needs no narrowing, so the full rectangle comes back.
    engine()->picture = {odd + 1, whole.height(), 1, 1};
    playLogic->onEngineEvent(eventTimeChanged);
    EXPECT_EQ(playWnd->renderHwnd->geometry(), whole);
}

// Each expected rectangle starts at the link height plus 10, for example 15 + 10 = 25, and takes
// the rest of the height: 420 - 25 = 395. A window shorter than that, 20 - 25, gets height 0
// rather than a negative one.
TEST(RenderWindowRect, LiesBelowTheLinkAndWithinTheVideoWindow) {
    const struct {
        const char* name;
        QSize video;
        int link;
        QRect render;
    } cases[] = {
        {"the first window", {672, 420}, 15, {0, 25, 672, 395}},
        {"no link", {640, 360}, 0, {0, 10, 640, 350}},
        {"shorter than the link's strip", {300, 20}, 15, {0, 25, 300, 0}},
        {"no height at all", {300, 0}, 0, {0, 10, 300, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(renderWindowRect(c.video, c.link), c.render) << c.name;
}

} // namespace

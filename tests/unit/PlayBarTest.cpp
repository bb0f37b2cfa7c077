/*
 * Drives PlayBar, the player's control bar, on a main window whose procedure records posted
 * commands and resizes, with a controller over fake engines whose call log shows every seek. The
 * tests cover which buttons are shown and enabled in each state and where the controls sit. They
 * cover how the sliders draw and answer presses and drags, and how missing or broken skin images
 * degrade. They also cover what a screen reader finds, the tip showing the time under the pointer,
 * and the full-screen auto-hide. makeBar comes before anything that reads the bar, and play before
 * anything that needs a file. TearDown deletes the bar and removes the image, tick and cursor
 * hooks the tests install.
 */
#include "NamedCases.h"
#include "PlayerFixture.h"
#include "Waiting.h"

#include "platform/Accessibility.h"
#include "platform/AppGlobals.h"
#include "platform/Clock.h"
#include "platform/Resources.h"
#include "platform/Window.h"
#include "playback/PlayLogic.h"
#include "res/resource.h"
#include "ui/BarControls.h"
#include "ui/PlayBar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <limits>
#include <map>
#include <set>

namespace {

using namedcases::PrintTo;

// Messages the main window received, filled by recordingProc, which as a plain window procedure
// has nowhere else to put them; SetUp clears it for each test.
std::vector<std::pair<UINT, WPARAM>> posted;

// Only commands and resizes are kept, each as its message and wParam; every other message is
// dropped.
LRESULT recordingProc(QWidget*, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND || message == WM_SIZE)
        posted.emplace_back(message, wParam);
    return 0;
}

// Encodes a w x h PNG of one opaque colour; the alpha byte is forced to FF so readings masked to
// RGB compare equal to the colour.
QByteArray solidPng(int w, int h, QRgb colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(0xFF000000 | colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Reads the image shipped in the Qt resources under png/, or gives nothing when no such resource
// opens.
std::optional<QByteArray> shippedPng(const QString& name) {
    QFile file(QStringLiteral(":/png/%1.png").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Distinct colours, so each part of the sliders and the bar background can be told apart by a
// single pixel.
constexpr QRgb grey = 0x808080, red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF,
               yellow = 0xFFFF00, magenta = 0xFF00FF;

// The bar of the player on a main window that writes down what it is sent, with a
// controller on fake engines.
class PlayBarTest : public ControllerFixture {
protected:
    // posted is cleared before the fixture starts, so nothing left from an earlier test is
    // counted.
    void SetUp() override {
        posted.clear();
        ControllerFixture::SetUp();
        mainWindow = platform::createWindow(recordingProc, QStringLiteral("main"));
    }

    // The bar is deleted and every pointer to it cleared before the fixture and the main window
    // go. Deferred deletions are then run so the bar's widgets die within this test. The image,
    // tick and cursor hooks are removed so the next test sees the real sources.
    void TearDown() override {
        PlayBar::deleteInstance();
        playBar = nullptr;
        if (playLogic != nullptr)
            playLogic->controlsView = nullptr;
        ControllerFixture::TearDown();
        platform::destroyWindow(mainWindow);
        mainWindow = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        platform::setPngResourceHook(nullptr);
        platform::setTickSource(nullptr);
        platform::setCursorSource(nullptr);
    }

    // Skin images replaced by name; a null entry takes the image away.
    void replaceImages(std::map<QString, std::optional<QByteArray>> replaced) {
        // The map is captured by copy, so the hook outlives this call; a name not in it falls back
        // to the shipped image, and a nullopt entry is returned as it is.
        platform::setPngResourceHook([replaced](const QString& name) {
            const auto found = replaced.find(name);
            return found != replaced.end() ? found->second : shippedPng(name);
        });
    }

    // Solid colours, to find the slider parts by their colour.
    void colourSkin() {
        // The sizes give the rectangles the slider tests read pixels in: the time track and knob
        // are 12 high and the knob 12 wide, and the volume track is 68 wide with a 16-wide knob.
        replaceImages({{"IDB_BAR_BKG", solidPng(32, 36, grey)},
                       {"IDB_TIME_BKG", solidPng(32, 12, red)},
                       {"IDB_TIME_FORG", solidPng(32, 12, green)},
                       {"IDB_TIME_BALL", solidPng(12, 12, blue)},
                       {"IDB_VOLUME_BAR", solidPng(68, 12, yellow)},
                       {"IDB_VOLUME_BALL", solidPng(16, 12, magenta)}});
    }

    // Creates the bar on the main window and registers it as the global bar and as the
    // controller's controls view. It is laid along the bottom of a window 200 high, and
    // processEvents lets its layout and first paint happen before any test reads pixels.
    PlayBar* makeBar(int width) {
        bar = PlayBar::instance();
        EXPECT_TRUE(bar->create(mainWindow));
        bar->setupFont();
        playBar = bar;
        playLogic->controlsView = bar;
        mainWindow->resize(width, 200);
        mainWindow->show();
        bar->hwnd->setGeometry(0, 200 - bar->getBarHeight(), width, bar->getBarHeight());
        processEvents();
        return bar;
    }

    // Plays the first of `files` clips in one folder, `length` ms long, at `time`.
    void play(int files, std::int64_t length = 4'000, std::int64_t time = 0) {
        QStringList names;
        for (int i = 0; i < files; ++i)
            names << QStringLiteral("clip%1.mp4").arg(i);
        ASSERT_TRUE(playLogic->openFile(makeFiles(names)));
        // The engine's length and time are set after the file opens and pushed into the bar with
        // updateTime, as a time event would.
        engine()->length = length;
        engine()->time = time;
        bar->updateTime();
    }

    // composed reads the bar's own back buffer, while shown grabs what the window paints; both
    // drop the alpha byte.
    QRgb composed(int x, int y) { return bar->composeBuffer.image().pixel(x, y) & 0xFFFFFF; }
    QRgb shown(int x, int y) { return bar->hwnd->grab().toImage().pixel(x, y) & 0xFFFFFF; }
    void press(int x, int y) {
        platform::sendMessage(bar->hwnd, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    }
    void move(int x, int y) { platform::sendMessage(bar->hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    // True when the fixture's call log holds exactly this string, such as "setTime 4000".
    bool logged(const std::string& call) const {
        return std::find(log->begin(), log->end(), call) != log->end();
    }

    PlayBar* bar = nullptr;
};

// --- buttons -------------------------------------------------------------------------------

enum class Engine { none, stopped, playing, paused };

// A state to put the player in, with the control ids expected visible and enabled in it.
struct ButtonCase {
    const char* name;
    Engine engine;
    int files;
    bool fullScreen;
    std::set<int> shown;
    std::set<int> enabled;
};

using UpdateButtonsTest = CaseTest<PlayBarTest, ButtonCase>;

TEST_P(UpdateButtonsTest, ShowsTheButtonsOfTheState) {
    const ButtonCase& c = GetParam();
    makeBar(800);
    // none opens nothing; stopped plays and then stops through the logic; paused only changes the
    // fake engine's state, which updateButtons then reads.
    if (c.engine != Engine::none)
        play(c.files);
    if (c.engine == Engine::stopped)
        playLogic->stop();
    if (c.engine == Engine::paused)
        engine()->state = statePaused;
    fullScreen = c.fullScreen;
    bar->updateButtons();

    std::set<int> shown, enabled;
    // Every control row with a command is checked; rows whose command is 0 are left out.
    for (const BarControl& row : barControls()) {
        if (row.command == 0)
            continue;
        QWidget* button = bar->control(row.id);
        ASSERT_NE(button, nullptr);
        if (!button->isHidden())
            shown.insert(row.id);
        if (button->isEnabled())
            enabled.insert(row.id);
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(enabled, c.enabled);
}

// One- and two-letter names keep the case table narrow.
constexpr int O = IDC_OPEN, P = IDC_PLAY, U = IDC_PAUSE, S = IDC_STOP, B = IDC_PREV, F = IDC_NEXT,
              M = IDC_MUTE, F1 = IDC_FULLSCREEN, F2 = IDC_LEAVE_FULLSCREEN;

// Open and Stop share a slot, as do Play and Pause and the two full-screen buttons, so one of each
// pair is shown. Previous and Next are shown in every case but enabled only with three files. Play
// is enabled only once a file is loaded.
INSTANTIATE_TEST_SUITE_P(
    States, UpdateButtonsTest,
    ::testing::Values(
        ButtonCase{"IdleEmptyList", Engine::none, 0, false, {O, P, B, F, M, F1}, {O, M, F1}},
        ButtonCase{"StoppedOneFile", Engine::stopped, 1, false, {O, P, B, F, M, F1}, {O, P, M, F1}},
        ButtonCase{"StoppedThreeFilesFullScreen",
                   Engine::stopped,
                   3,
                   true,
                   {O, P, B, F, M, F2},
                   {O, P, B, F, M, F2}},
        ButtonCase{"PlayingOneFile", Engine::playing, 1, false, {S, U, B, F, M, F1}, {S, U, M, F1}},
        ButtonCase{"PlayingThreeFilesFullScreen",
                   Engine::playing,
                   3,
                   true,
                   {S, U, B, F, M, F2},
                   {S, U, B, F, M, F2}},
        ButtonCase{
            "PausedOneFileFullScreen", Engine::paused, 1, true, {S, P, B, F, M, F2}, {S, P, M, F2}},
        ButtonCase{"PausedThreeFiles",
                   Engine::paused,
                   3,
                   false,
                   {S, P, B, F, M, F1},
                   {S, P, B, F, M, F1}}),
    caseName);

// Paused keeps the 2000 ms; only the stopped state sets it back to 0.
TEST_F(PlayBarTest, UpdateButtonsOutsidePlayingForgetsThePosition) {
    makeBar(800);
    play(1, 4'000, 2'000);
    EXPECT_EQ(bar->elapsedMs, 2'000);
    engine()->state = statePaused;
    bar->updateButtons();
    EXPECT_EQ(bar->elapsedMs, 2'000);
    engine()->state = stateStopped;
    bar->updateButtons();
    EXPECT_EQ(bar->elapsedMs, 0);
}

// Each button is enabled first so its state cannot block the click. Its command must arrive
// posted: nothing right after the click, then exactly one WM_COMMAND with the row's command once
// events run.
TEST_F(PlayBarTest, ButtonsPostTheirCommandToTheMainWindow) {
    makeBar(800);
    for (const BarControl& row : barControls()) {
        if (row.command == 0)
            continue;
        auto* button = dynamic_cast<QAbstractButton*>(bar->control(row.id));
        ASSERT_NE(button, nullptr) << row.id;
        EXPECT_EQ(button->toolTip().toStdString(), row.tooltip);
        button->setEnabled(true);
        posted.clear();
        button->click();
        EXPECT_TRUE(posted.empty()) << "the command is posted, not sent";
        processEvents();
        ASSERT_EQ(posted.size(), 1u) << row.id;
        EXPECT_EQ(posted[0].first, WM_COMMAND);
        EXPECT_EQ(posted[0].second, WPARAM(row.command));
    }
}

// Compares a 12 x 10 block of the released image, pixel for pixel, with the block one right and
// one down in the pressed image.
TEST_F(PlayBarTest, PressedButtonIsDrawnOnePixelRightAndDown) {
    makeBar(800);
    auto* button = dynamic_cast<QAbstractButton*>(bar->control(IDC_OPEN));
    ASSERT_NE(button, nullptr);
    const QImage up = button->grab().toImage();
    button->setDown(true);
    const QImage down = button->grab().toImage();
    EXPECT_NE(up, down);
    for (int y = 11; y < 21; ++y)
        for (int x = 12; x < 24; ++x)
            ASSERT_EQ(down.pixel(x + 1, y + 1), up.pixel(x, y)) << x << "," << y;
}

// --- placement -----------------------------------------------------------------------------

class PlacementTest : public PlayBarTest, public ::testing::WithParamInterface<int> {};

// At width 800 the time bar runs from 149 to 149 + 519 = 668, and the volume track starts at 800 -
// 131 = 669. The time bar's width, w - 281, is floored at 0.
TEST_P(PlacementTest, ControlsTakeTheirImagesSizes) {
    const int w = GetParam();
    makeBar(w);
    const std::map<int, QRect> expected = {
        {O, QRect(1, 2, 36, 32)},
        {S, QRect(1, 2, 36, 32)},
        {P, QRect(38, 2, 36, 32)},
        {U, QRect(38, 2, 36, 32)},
        {B, QRect(75, 2, 36, 32)},
        {F, QRect(112, 2, 36, 32)},
        {IDC_TIME_BAR, QRect(149, 16, std::max(w - 281, 0), 12)},
        {IDC_VOLUME_BAR, QRect(w - 131, 15, 68, 12)},
        {M, QRect(w - 62, 9, 28, 24)},
        {F1, QRect(w - 33, 5, 32, 26)},
        {F2, QRect(w - 33, 5, 32, 26)},
    };
    EXPECT_EQ(bar->getBarHeight(), 36);
    for (const auto& [id, rect] : expected)
        EXPECT_EQ(bar->controlRect(id), rect) << id;
}

// 281 is the width at which the time bar has no width left.
INSTANTIATE_TEST_SUITE_P(Widths, PlacementTest, ::testing::Values(800, 281),
                         [](const auto& info) { return "Width" + std::to_string(info.param); });

// --- sliders -------------------------------------------------------------------------------

TEST_F(PlayBarTest, TimeSliderFillsToTheKnobAndShowsTheTimes) {
    colourSkin();
    makeBar(800);
    play(1, 4'000, 1'000); // slider 519 wide, knob 12: filled 1000 * 507 / 4000 = 126
    const int y = 22;
    // Worked: 126 filled pixels run from 149 to 274, the knob from 275 to 286 and the empty track
    // from 287 to 667; 148 is background.
    EXPECT_EQ(composed(149, y), green);
    EXPECT_EQ(composed(274, y), green);
    EXPECT_EQ(composed(275, y), blue);
    EXPECT_EQ(composed(286, y), blue);
    EXPECT_EQ(composed(287, y), red);
    EXPECT_EQ(composed(667, y), red);
    EXPECT_EQ(composed(148, y), grey);
    // Counts dark pixels in the 16 rows above the slider, where the times are drawn.
    int dark = 0;
    for (int x = 149; x < 668; ++x)
        for (int yy = 0; yy < 16; ++yy)
            dark += qGray(composed(x, yy)) < 0x60;
    EXPECT_GT(dark, 20) << "no time text above the slider";
    EXPECT_EQ(shown(275, y), blue) << "the window shows what was composed";
    EXPECT_EQ(shown(200, y), green);

    // Stopped, the length is zero, so the knob sits at the left end from 149 to 160 and red starts
    // at 161.
    playLogic->stop(); // the slider empties
    EXPECT_EQ(bar->totalMs, 0);
    EXPECT_EQ(composed(149, y), blue);
    EXPECT_EQ(composed(161, y), red);
}

TEST_F(PlayBarTest, PaintedInsideTheMainWindowTheGapsShowTheBackground) {
    colourSkin();
    makeBar(800);
    play(1, 4'000, 1'000);
    // The whole main window is grabbed, so the gaps show the bar as painted into it; x 37 lies
    // between Open (1 to 36) and Play (from 38).
    const QImage window = mainWindow->grab().toImage();
    const int top = 200 - 36;
    EXPECT_EQ(window.pixel(37, top + 10) & 0xFFFFFF, grey) << "between Open and Play";
    EXPECT_EQ(window.pixel(400, top + 1) & 0xFFFFFF, grey);
    EXPECT_EQ(window.pixel(275, top + 22) & 0xFFFFFF, blue) << "the time knob";
}

TEST_F(PlayBarTest, ElapsedIsKeptBetweenZeroAndTheLength) {
    makeBar(800);
    // 9000 past a length of 4000 is held at 4000, -20 is held at 0, and with no length any time
    // gives 0.
    play(1, 4'000, 9'000);
    EXPECT_EQ(bar->elapsedMs, 4'000);
    engine()->time = -20;
    bar->updateTime();
    EXPECT_EQ(bar->elapsedMs, 0);
    engine()->length = 0;
    engine()->time = 500;
    bar->updateTime();
    EXPECT_EQ(bar->elapsedMs, 0);
}

TEST_F(PlayBarTest, MutingPutsTheVolumeKnobAtZeroAndUnmutingBringsItBack) {
    colourSkin();
    makeBar(800);
    // The 16-wide knob travels 68 - 16 = 52 pixels along the track, so at volume 100 it starts at
    // left + 52.
    const int left = 800 - 131, y = 20;
    EXPECT_EQ(composed(left + 52, y), magenta); // volume 100
    EXPECT_EQ(composed(left, y), yellow);
    playLogic->toggleMute();
    // Muted, the knob is drawn at 0 and left + 52 shows the track; unmuting puts the knob back at
    // left + 52.
    EXPECT_EQ(bar->shownVolume, 0);
    EXPECT_EQ(composed(left, y), magenta);
    EXPECT_EQ(composed(left + 52, y), yellow);
    EXPECT_EQ(shown(left, y), magenta);
    playLogic->toggleMute();
    EXPECT_EQ(composed(left + 52, y), magenta);
}

TEST_F(PlayBarTest, ClickingTheTimeSliderSeeksAndDraggingPastTheEndsClamps) {
    makeBar(800);
    play(1, 4'000);
    // 800 - 281 + 149 - 6 = 662 is the right end of the knob centre's travel: the slider spans 149
    // to 667, and a centre stays 6 pixels from its edge.
    press(800 - 281 + 149 - 6, 22); // the knob's centre at the right end
    EXPECT_TRUE(logged("setTime 4000"));
    EXPECT_EQ(bar->dragId, IDC_TIME_BAR);
    // While dragging, moves past either end clamp to 0 and to the length. After the release dragId
    // is 0, and a move no longer seeks.
    move(-50, 5);
    EXPECT_TRUE(logged("setTime 0"));
    EXPECT_EQ(bar->elapsedMs, 0);
    move(5'000, 40);
    EXPECT_EQ(log->back(), "setTime 4000");
    platform::sendMessage(bar->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(5'000, 40));
    EXPECT_EQ(bar->dragId, 0);
    const auto calls = log->size();
    move(300, 22);
    EXPECT_EQ(log->size(), calls) << "a move after the release must not seek";
}

TEST_F(PlayBarTest, ClickingTheVolumeTrackSetsTheVolume) {
    makeBar(800);
    play(1);
    // Muted first, so the press is seen to unmute as well as set 0.
    playLogic->toggleMute();
    press(800 - 131, 20); // the track's left end
    EXPECT_EQ(playLogic->volume, 0);
    EXPECT_FALSE(playLogic->muted);
    // The knob centre travels from left + 8 to left + 60, so left + 34 is 26 of 52 pixels: volume
    // 50.
    move(800 - 131 + 8 + 26, 20); // half way for the knob's centre
    EXPECT_EQ(playLogic->volume, 50);
    EXPECT_EQ(bar->shownVolume, 50);
}

TEST_F(PlayBarTest, PressOutsideTheSlidersDoesNothing) {
    makeBar(800);
    play(1);
    const auto calls = log->size();
    // y 3 lies above both sliders, whose tops are at 16 and 15.
    press(400, 3);
    EXPECT_EQ(bar->dragId, 0);
    move(200, 22);
    EXPECT_EQ(log->size(), calls);
    EXPECT_EQ(playLogic->volume, 100);
}

TEST_F(PlayBarTest, SliderNoWiderThanItsKnobIgnoresADrag) {
    makeBar(290); // time slider 9 wide, knob 12
    play(1, 4'000, 1'000);
    ASSERT_EQ(bar->controlRect(IDC_TIME_BAR)->width(), 9);
    // A press in a slider narrower than its knob seeks to neither end, and the bar still paints.
    press(152, 22);
    EXPECT_FALSE(logged("setTime 0"));
    EXPECT_FALSE(logged("setTime 4000"));
    EXPECT_EQ(bar->hwnd->grab().isNull(), false);
}

TEST_F(PlayBarTest, BarNarrowerThanItsControlsDrawsNoTrack) {
    colourSkin();
    // At 200 the time bar's width would be 200 - 281, floored at 0, so no red track is drawn at x
    // 150.
    makeBar(200);
    play(1, 4'000, 2'000);
    EXPECT_EQ(bar->controlRect(IDC_TIME_BAR)->width(), 0);
    EXPECT_NE(composed(150, 22), red);
    EXPECT_FALSE(bar->hwnd->grab().isNull());
}

// --- bad skin ------------------------------------------------------------------------------

TEST_F(PlayBarTest, WithoutBackgroundTheBarIs27HighAndSolid) {
    // A missing background leaves a bar 27 high, filled with one solid colour both in the
    // background buffer and on screen.
    replaceImages({{"IDB_BAR_BKG", std::nullopt}});
    makeBar(800);
    EXPECT_EQ(bar->getBarHeight(), 27);
    EXPECT_EQ(bar->backgroundBuffer.image().pixel(400, 5) & 0xFFFFFF, 0x1C1C1Cu);
    EXPECT_EQ(shown(400, 5), 0x1C1C1Cu);
}

TEST_F(PlayBarTest, UndecodableOrMissingImagesLeaveTheirControlsUndrawn) {
    // An undecodable PNG counts as a missing one: Play has no image and not its usual rect, while
    // Pause keeps the shared slot.
    replaceImages({{"IDB_PLAY", QByteArray("not a png")},
                   {"IDB_TIME_BALL", std::nullopt},
                   {"IDB_VOLUME_BAR", std::nullopt}});
    makeBar(800);
    EXPECT_EQ(bar->findImage(IDC_PLAY), nullptr);
    EXPECT_NE(bar->controlRect(IDC_PLAY), QRect(38, 2, 36, 32));
    EXPECT_EQ(bar->controlRect(IDC_PAUSE), QRect(38, 2, 36, 32));
    play(1, 4'000, 4'000);
    // The time slider still works without its knob; the volume area is not laid out.
    ASSERT_EQ(bar->controlRect(IDC_TIME_BAR), QRect(149, 16, 588, 12));
    // Half of 588 is 294: with no knob, a press at 149 + 294 seeks to 2000 of 4000.
    press(149 + 294, 22);
    EXPECT_TRUE(logged("setTime 2000"));
    EXPECT_FALSE(bar->hwnd->grab().isNull());
}

// The bar learns the length with the engine's time events; a click that comes first still
// seeks within the length the engine knows.
TEST_F(PlayBarTest, AClickBeforeTheFirstTimeEventSeeksWithinTheEnginesLength) {
    makeBar(800);
    play(1, 0);
    ASSERT_EQ(bar->totalMs, 0);
    // The bar's totalMs is still 0 when the engine learns 4000, and the press at the knob centre's
    // right end seeks to that.
    engine()->length = 4'000;
    press(800 - 281 + 149 - 6, 22);
    EXPECT_TRUE(logged("setTime 4000"));
}

// --- what a screen reader finds ------------------------------------------------------------

QAccessibleInterface* accessible(QWidget* widget) {
    // Null for a null widget, so asking about an absent control fails the assertion instead of
    // crashing.
    return widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
}

TEST_F(PlayBarTest, ControlsSayWhatTheyAreAndWhatTheyDo) {
    platform::installAccessibility();
    makeBar(800);
    play(3, 100'000, 12'000);
    bar->updateButtons(); // as the engine's Playing event does

    struct Expected {
        int id;
        const char* name;
        bool shown;
    };
    // While playing, Play and Open are hidden, their slots taken by Pause and Stop; three files
    // enable Previous and Next.
    for (const Expected& e :
         {Expected{IDC_STOP, "Stop", true}, Expected{IDC_PAUSE, "Pause", true},
          Expected{IDC_PLAY, "Play", false}, Expected{IDC_OPEN, "Open", false},
          Expected{IDC_PREV, "Previous", true}, Expected{IDC_NEXT, "Next", true},
          Expected{IDC_FULLSCREEN, "Full Screen", true}}) {
        SCOPED_TRACE(e.name);
        QAccessibleInterface* button = accessible(bar->control(e.id));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->role(), QAccessible::Button);
        EXPECT_EQ(button->text(QAccessible::Name), QString::fromLatin1(e.name));
        EXPECT_EQ(button->state().invisible, !e.shown);
        EXPECT_EQ(button->state().disabled, !e.shown) << "the hidden slot is greyed too";
    }
    EXPECT_EQ(accessible(bar->hwnd)->role(), QAccessible::ToolBar);

    // The time slider counts seconds and reads as elapsed of total; setting it seeks.
    QAccessibleInterface* time = accessible(bar->control(IDC_TIME_BAR));
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->role(), QAccessible::Slider);
    EXPECT_EQ(time->text(QAccessible::Name), QStringLiteral("Time"));
    ASSERT_NE(time->valueInterface(), nullptr);
    // The time slider counts seconds: 12000 ms reads 12, and 100000 ms reads 100, written as
    // 00:01:40. Setting 50 seeks to 50000 ms, and 500 is held at 100000.
    EXPECT_EQ(time->valueInterface()->currentValue().toDouble(), 12);
    EXPECT_EQ(time->valueInterface()->maximumValue().toDouble(), 100);
    EXPECT_EQ(time->text(QAccessible::Value), QStringLiteral("00:00:12 of 00:01:40"));
    time->valueInterface()->setCurrentValue(50);
    EXPECT_TRUE(logged("setTime 50000"));
    time->valueInterface()->setCurrentValue(500);
    EXPECT_TRUE(logged("setTime 100000")) << "kept within the length";

    QAccessibleInterface* volume = accessible(bar->control(IDC_VOLUME_BAR));
    ASSERT_NE(volume, nullptr);
    ASSERT_NE(volume->valueInterface(), nullptr);
    EXPECT_EQ(volume->valueInterface()->maximumValue().toDouble(), 100);
    // The volume value set by a reader goes to the player and reads back the same.
    volume->valueInterface()->setCurrentValue(40);
    EXPECT_EQ(playLogic->volume, 40);
    EXPECT_EQ(volume->valueInterface()->currentValue().toDouble(), 40);

    // Mute is a toggle whose checked state is the player's; muted, the volume reads 0.
    QAccessibleInterface* mute = accessible(bar->control(IDC_MUTE));
    ASSERT_NE(mute, nullptr);
    EXPECT_EQ(mute->text(QAccessible::Name), QStringLiteral("Mute"));
    EXPECT_TRUE(mute->state().checkable);
    EXPECT_FALSE(mute->state().checked);
    playLogic->toggleMute();
    EXPECT_TRUE(mute->state().checked);
    EXPECT_EQ(volume->valueInterface()->currentValue().toDouble(), 0);

    // The default action of a button is its click: the command goes to the main window.
    QAccessibleInterface* pause = accessible(bar->control(IDC_PAUSE));
    ASSERT_NE(pause->actionInterface(), nullptr);
    ASSERT_FALSE(pause->actionInterface()->actionNames().isEmpty());
    posted.clear();
    // The first action name is taken as the default; its command arrives only once posted events
    // run.
    pause->actionInterface()->doAction(pause->actionInterface()->actionNames().first());
    processEvents();
    EXPECT_NE(
        std::find(posted.begin(), posted.end(), std::pair<UINT, WPARAM>(WM_COMMAND, ID_PAUSE)),
        posted.end());
}

TEST_F(PlayBarTest, ButtonsThatCannotActSayTheyAreDisabled) {
    platform::installAccessibility();
    makeBar(800);
    play(1);
    bar->updateButtons();
    // With one file there is nowhere to step: both buttons report disabled, and their default
    // action posts nothing.
    for (const int id : {IDC_PREV, IDC_NEXT}) {
        QAccessibleInterface* step = accessible(bar->control(id));
        ASSERT_NE(step, nullptr);
        EXPECT_TRUE(step->state().disabled) << "one file: nowhere to step to";
        posted.clear();
        step->actionInterface()->doAction(step->actionInterface()->actionNames().first());
        processEvents();
        EXPECT_TRUE(posted.empty()) << "a disabled button does nothing";
    }
}

// A reader may set any double: what is no number moves nothing, anything else is kept within
// the slider's range.
TEST_F(PlayBarTest, SlidersIgnoreValuesThatAreNoNumberAndClampTheRest) {
    platform::installAccessibility();
    makeBar(800);
    play(3, 100'000, 12'000);
    QAccessibleValueInterface* time = accessible(bar->control(IDC_TIME_BAR))->valueInterface();
    QAccessibleValueInterface* volume = accessible(bar->control(IDC_VOLUME_BAR))->valueInterface();
    ASSERT_NE(time, nullptr);
    ASSERT_NE(volume, nullptr);
    // Volume 60 is a value that none of the ignored inputs may change; the log is cleared so that
    // any seek would show.
    playLogic->setVolume(60);
    constexpr double inf = std::numeric_limits<double>::infinity();
    log->clear();
    // NaN, both infinities and a string are each given to both sliders; none of them changes the
    // volume, mute or position.
    for (const QVariant& bad : {QVariant(std::numeric_limits<double>::quiet_NaN()), QVariant(inf),
                                QVariant(-inf), QVariant(QStringLiteral("loud"))}) {
        SCOPED_TRACE(bad.toString().toStdString());
        time->setCurrentValue(bad);
        volume->setCurrentValue(bad);
        EXPECT_EQ(playLogic->volume, 60);
        EXPECT_FALSE(playLogic->muted);
        EXPECT_TRUE(log->empty()) << "no seek";
    }
    // Huge finite values clamp: the volume to 100 and 0, and the time to the 100000 ms length.
    volume->setCurrentValue(1e300);
    EXPECT_EQ(playLogic->volume, 100);
    volume->setCurrentValue(-1e300);
    EXPECT_EQ(playLogic->volume, 0);
    time->setCurrentValue(1e300);
    EXPECT_TRUE(logged("setTime 100000"));
}

// The bar's windows outlive it until their deferred deletion; a reader asking about them then
// must find nothing of the bar, not read what it left behind.
TEST_F(PlayBarTest, ControlsOutlivingTheBarAnswerWithoutIt) {
    platform::installAccessibility();
    makeBar(800);
    play(3, 100'000, 12'000);
    // A QPointer goes null when its widget is destroyed, so the test can see when the deferred
    // deletion has happened.
    QPointer<QWidget> timeSlider = bar->control(IDC_TIME_BAR);
    QPointer<QWidget> mute = bar->control(IDC_MUTE);
    QAccessibleInterface* time = accessible(timeSlider);
    QAccessibleInterface* toggle = accessible(mute);
    ASSERT_NE(time, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(time->text(QAccessible::Value), QStringLiteral("00:00:12 of 00:01:40"));
    // An announcement is still waiting when the bar goes.
    QAccessible::setActive(true);
    // Two announcements with a new elapsed value are queued just before the bar is deleted.
    bar->elapsedMs = 13'000;
    platform::announceValueChange(timeSlider);
    platform::announceValueChange(timeSlider);

    PlayBar::deleteInstance();
    bar = nullptr;
    ASSERT_FALSE(timeSlider.isNull()) << "the windows go later, with the event loop";
    log->clear();
    (void)time->text(QAccessible::Value);
    (void)time->text(QAccessible::Name);
    (void)time->state();
    // Every call a reader could make is made on the interfaces left behind: reads, a set and each
    // action. None may reach the engine.
    if (QAccessibleValueInterface* value = time->valueInterface()) {
        (void)value->currentValue();
        (void)value->maximumValue();
        value->setCurrentValue(50);
    }
    if (QAccessibleActionInterface* action = toggle->actionInterface())
        for (const QString& name : action->actionNames())
            action->doAction(name);
    (void)toggle->state();
    EXPECT_TRUE(log->empty()) << "nothing reached the engine";
    // The pending announcement is due within the second: it must not go out about a bar
    // that is gone.
    holdsFor([] { return true; }, 1200);
    // Running the deferred deletions now destroys the widgets, and the pointer goes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(timeSlider.isNull());
    QAccessible::setActive(false);
}

// --- the time under the pointer -----------------------------------------------------------

class SeekTipTest : public PlayBarTest {
protected:
    // Sends a Qt mouse move with no button held straight to the bar, in its local and global
    // coordinates; leave sends a Leave event the same way.
    void hover(int x, int y) {
        QMouseEvent moved(QEvent::MouseMove, QPointF(x, y), bar->hwnd->mapToGlobal(QPointF(x, y)),
                          Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->hwnd, &moved);
    }
    void leave() {
        QEvent left(QEvent::Leave);
        QCoreApplication::sendEvent(bar->hwnd, &left);
    }
};

// At 800 pixels the time slider runs from 149 to 668 and its 12-pixel knob's centre from 155
// to 662: in a file of 507 s one pixel is one second.
TEST_F(SeekTipTest, FollowsThePointerOverTheSliderWithTheTimeAPressSeeksTo) {
    // Worked: 280 - 155 = 125 s reads 00:02:05, and 662 - 155 = 507 s reads 00:08:27. x 149 lies
    // left of the knob's first centre and reads 0.
    makeBar(800);
    play(1, 507'000);
    hover(280, 22);
    ASSERT_TRUE(bar->seekTip->shown());
    EXPECT_EQ(bar->seekTip->text(), QStringLiteral("00:02:05"));
    const QRect barOnScreen(bar->hwnd->mapToGlobal(QPoint(0, 0)), bar->hwnd->size());
    const QRect first = bar->seekTip->geometry();
    EXPECT_NEAR(first.center().x(), barOnScreen.left() + 280, 1);
    // In screen coordinates, the tip sits gap pixels above the bar's top edge.
    EXPECT_EQ(first.bottom() + 1 + SeekTip::gap, barOnScreen.top()) << "just above the bar";
    EXPECT_FALSE(first.contains(barOnScreen.topLeft() + QPoint(280, 22)))
        << "never under the pointer";
    // Showing the tip must not take the keyboard focus.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);

    hover(662, 18);
    EXPECT_EQ(bar->seekTip->text(), QStringLiteral("00:08:27"));
    EXPECT_GT(bar->seekTip->geometry().x(), first.x()) << "it follows the pointer";
    hover(149, 27);
    EXPECT_EQ(bar->seekTip->text(), QStringLiteral("00:00:00"));

    // A press there seeks to the time the tip said.
    press(280, 22);
    // The press at 280 seeks to the 125000 ms the tip showed.
    EXPECT_EQ(log->back(), "setTime 125000");
    platform::sendMessage(bar->hwnd, WM_LBUTTONUP, 0, MAKELPARAM(280, 22));

    hover(280, 8); // over the time text, not the slider
    // The tip goes over the time text, when the pointer leaves and when the bar hides.
    EXPECT_FALSE(bar->seekTip->shown());
    hover(400, 22);
    EXPECT_TRUE(bar->seekTip->shown());
    leave();
    EXPECT_FALSE(bar->seekTip->shown());
    hover(400, 22);
    bar->hwnd->hide(); // as the full-screen bar hides itself
    EXPECT_FALSE(bar->seekTip->shown());
}

// The tip needs a loaded file and a length above zero. It is absent before play and at length 0,
// present once the engine knows 60000, and absent after a stop.
TEST_F(SeekTipTest, NoTipWithoutALength) {
    makeBar(800);
    hover(400, 22);
    EXPECT_FALSE(bar->seekTip->shown()) << "nothing playing";
    play(1, 0);
    hover(400, 22);
    EXPECT_FALSE(bar->seekTip->shown()) << "a file of no length";
    engine()->length = 60'000;
    hover(400, 22);
    EXPECT_TRUE(bar->seekTip->shown()) << "the length once the engine knows it";
    playLogic->stop();
    hover(401, 22);
    EXPECT_FALSE(bar->seekTip->shown()) << "stopped";
}

TEST_F(SeekTipTest, StaysOnTheScreenAtItsEdges) {
    makeBar(800);
    play(1, 507'000);
    const QRect screen = bar->hwnd->screen()->geometry();
    // The window is moved 140 pixels past the screen's left edge, so a tip centred on pointer x
    // 152 would start off screen; it must be pushed back to the edge.
    bar->hwnd->window()->move(screen.left() - 140, screen.top() + 50);
    processEvents();
    hover(152, 22);
    ASSERT_TRUE(bar->seekTip->shown());
    EXPECT_EQ(bar->seekTip->geometry().left(), screen.left());
}

// --- auto-hide -----------------------------------------------------------------------------

TEST_F(PlayBarTest, FullScreenBarHidesAfterFiveSecondsOfRestAndComesBackOnMovement) {
    makeBar(800);
    // A fake tick count and cursor position replace the real ones, so the test sets both the time
    // passed and the movement.
    std::uint32_t now = 10'000;
    QPoint cursor(400, 20);
    platform::setTickSource([&] { return now; });
    platform::setCursorSource([&] { return cursor; });
    // Before armAutoHide, autoHide leaves the bar shown.
    bar->autoHide();
    EXPECT_FALSE(bar->hwnd->isHidden()) << "disarmed";

    bar->armAutoHide();
    // Exactly 5000 ms of rest keeps the bar; one more millisecond hides it, and hiding posts one
    // WM_SIZE to the main window.
    now += 5'000;
    bar->autoHide();
    EXPECT_FALSE(bar->hwnd->isHidden());
    now += 1;
    posted.clear();
    bar->autoHide();
    EXPECT_TRUE(bar->hwnd->isHidden());
    processEvents();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].first, WM_SIZE);

    // Over the hidden bar's strip the movement counts.
    cursor = bar->hwnd->mapToGlobal(QPoint(400, 10));
    // The pointer over the strip where the hidden bar lies counts as movement and shows the bar
    // again.
    bar->autoHide();
    EXPECT_FALSE(bar->hwnd->isHidden());

    // Resting over the shown bar never hides it.
    now += 60'000;
    bar->autoHide();
    EXPECT_FALSE(bar->hwnd->isHidden());

    // Disarmed, neither a move nor a minute of rest hides the bar.
    bar->disarmAutoHide();
    cursor = QPoint(0, 0);
    bar->autoHide();
    now += 60'000;
    bar->autoHide();
    EXPECT_FALSE(bar->hwnd->isHidden());
}

// A stop in full screen (Next, an end, an open) keeps the bar hiding and showing itself; a
// windowed stop disarms it.
TEST_F(PlayBarTest, StopsInFullScreenKeepTheAutoHideArmed) {
    makeBar(800);
    play(3);
    std::uint32_t now = 10'000;
    QPoint cursor(400, 20);
    platform::setTickSource([&] { return now; });
    platform::setCursorSource([&] { return cursor; });
    // Full screen is set before arming, so the stops below happen in full screen.
    fullScreen = true;
    bar->armAutoHide();
    now += 6'000;
    bar->autoHide();
    ASSERT_TRUE(bar->hwnd->isHidden());

    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        engine()->time = 1'000; // a file that reports no position yet is not skipped
        // Each skip stops the current file and starts the next. The stop must keep auto-hide
        // armed, so a move shows the bar and 6000 ms of rest hides it again.
        playLogic->skip(+1);
        ASSERT_EQ(playLogic->playList.currentIndex(), i);
        cursor += QPoint(40, 40);
        bar->autoHide();
        EXPECT_FALSE(bar->hwnd->isHidden()) << "a move after the stop brings the bar back";
        now += 6'000;
        bar->autoHide();
        EXPECT_TRUE(bar->hwnd->isHidden()) << "and rest hides it again";
    }

    // Back in a window the bar is shown again, and the stop disarms auto-hide, so later rest
    // leaves the bar visible.
    fullScreen = false;
    bar->hwnd->show();
    playLogic->stop();
    now += 6'000;
    bar->autoHide();
    EXPECT_FALSE(bar->hwnd->isHidden()) << "windowed, a stop disarms it";
}

} // namespace

/*
 * Runs the video window through a single PlayWnd made on demand, which holds the video window, the
 * render window the engine draws into and the credit link. Their messages arrive through
 * videoDialogProc and renderDialogProc, which reach the object through instance(). create makes
 * the hidden video window and sends it WM_INITDIALOG, which builds the link font and the credit
 * link. open rebuilds the render window when the media kind changes, and layoutChildren places
 * both children on each WM_SIZE, each new picture shape and each open. The context menu is rebuilt
 * from the engine's and playLogic's state at every right click, and autoHideCursor keeps the
 * cursor's show and hide calls paired.
 */
#include "ui/PlayWnd.h"

#include "platform/Accessibility.h"
#include "platform/AppGlobals.h"
#include "platform/Clock.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "res/Menus.h"
#include "res/resource.h"
#include "ui/ChapterMenu.h"
#include "ui/PictureFit.h"
#include "ui/SkinImages.h"
#include "ui/SpeedMenu.h"
#include "ui/TrackMenus.h"
#include "ui/WindowToolkit.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <new>

PlayWnd* PlayWnd::self = nullptr;

namespace {

// Null while there is no playLogic, or while playLogic holds no engine.
MediaPlayer* engine() {
    return playLogic != nullptr ? playLogic->mediaPlayer : nullptr;
}

// Without an engine this reports stateNothingSpecial, so callers can compare states without
// checking for null.
int engineState() {
    MediaPlayer* e = engine();
    return e != nullptr ? e->getState() : stateNothingSpecial;
}

// Whether the cursor moved more than the slop on either axis.
bool movedFrom(QPoint from, QPoint to) {
    // Widened to long long before subtracting so the difference cannot overflow. Example: from
    // (100,100) to (103,106) gives dx 3 and dy 6, and 6 > 5 counts as a move.
    const auto dx = std::llabs(static_cast<long long>(to.x()) - from.x());
    const auto dy = std::llabs(static_cast<long long>(to.y()) - from.y());
    return dx > PlayWnd::cursorMoveSlop || dy > PlayWnd::cursorMoveSlop;
}

// The window's rectangle in screen coordinates, to compare with platform::cursorPos().
QRect screenRect(const QWidget* window) {
    return QRect(window->mapToGlobal(QPoint(0, 0)), window->size());
}

void postFullScreenToggle() {
    // The command follows the current fullScreen state, so each double-click switches to the other
    // mode.
    platform::postMessage(mainWindow, WM_COMMAND, fullScreen ? ID_LEAVE_FULLSCREEN : ID_FULLSCREEN,
                          0);
}

void contextMenu() {
    // Does nothing when the object cannot be made or the menu resource does not load.
    if (PlayWnd* self = PlayWnd::instance())
        if (std::unique_ptr<platform::Menu> menu = loadMenu(IDR_CONTEXT_MENU))
            self->showContextMenu(std::move(menu));
}

} // namespace

PlayWnd* PlayWnd::instance() {
    if (self == nullptr)
        self = new (std::nothrow) PlayWnd;
    return self;
}

void PlayWnd::deleteInstance() {
    delete self;
    self = nullptr;
}

PlayWnd::~PlayWnd() {
    logo.reset();
    destroyWindows();
    // The display counter goes back to where this object found it.
    if (cursorHidden)
        platform::showCursor(true);
    cursorHidden = false;
}

bool PlayWnd::create(QWidget* parent) {
    // A second create keeps the existing window and still reports success.
    if (hwnd != nullptr)
        return true;
    auto* window = new platform::ProcWindow(videoDialogProc, parent);
    window->hide();
    platform::describeAccessible(
        window, {.kind = platform::AccessibleKind::pane, .name = QStringLiteral("Video")});
    hwnd = window;
    // Sent only after hwnd is set: videoDialogProc finds the object through instance() and builds
    // the link font and credit link into it.
    platform::sendMessage(window, WM_INITDIALOG, 0, 0);
    return true;
}

bool PlayWnd::open(int kind) {
    const int currentKind = playLogic != nullptr ? playLogic->mediaKind : kindNone;
    // A render window is kept when the kind is unchanged and one exists. Otherwise it is destroyed
    // and rebuilt, so switching from kindVlc to any other kind leaves none.
    if (kind != currentKind || renderHwnd == nullptr) {
        if (platform::isWindow(renderHwnd))
            platform::destroyWindow(renderHwnd);
        renderHwnd = nullptr;
        // Only the libvlc engine draws into a render window.
        if (kind == kindVlc && platform::isWindow(hwnd)) {
            auto* render = new platform::ProcWindow(renderDialogProc, hwnd);
            render->setAttribute(Qt::WA_NativeWindow);
            platform::describeAccessible(render, {.kind = platform::AccessibleKind::canvas,
                                                  .name = QStringLiteral("Picture")});
            render->winId(); // the engine needs the native window before it is shown
            platform::sendMessage(render, WM_INITDIALOG, 0, 0);
            renderHwnd = render;
        }
        // Any kind but kindVlc, or a missing video window, ends here with no render window.
        if (renderHwnd == nullptr)
            return false;
    }
    layoutChildren();
    // The render window stays hidden until showRenderWindow shows it.
    renderHwnd->hide();
    return true;
}

QWidget* PlayWnd::renderWindow() {
    return renderHwnd;
}

void PlayWnd::announce(const QString& text) {
    if (platform::isWindow(hwnd))
        platform::announceText(hwnd, text);
}

void PlayWnd::setPictureShape(const PictureShape& shape) {
    if (shape == picture)
        return;
    picture = shape;
    layoutChildren();
}

bool PlayWnd::renderWindowHidden() {
    return renderWindowExists() && !renderWindowVisible();
}

void PlayWnd::showRenderWindow(bool show) {
    if (platform::isWindow(renderHwnd))
        renderHwnd->setVisible(show);
}

bool PlayWnd::renderWindowExists() const {
    return platform::isWindow(renderHwnd);
}

bool PlayWnd::renderWindowVisible() const {
    // isVisibleTo the parent reads the window's own visibility even while the video window itself
    // is hidden.
    return platform::isWindow(renderHwnd) && renderHwnd->isVisibleTo(renderHwnd->parentWidget());
}

void PlayWnd::layoutChildren() {
    if (!platform::isWindow(hwnd))
        return;
    const int w = hwnd->width();
    const int h = hwnd->height();
    int linkHeight = 0;
    if (platform::isWindow(linkHwnd)) {
        const QSize link = linkHwnd->size();
        linkHeight = link.height();
        // The link keeps its own size. Example: a 640-wide window and an 80-wide link put its left
        // edge at 640 - 80 - 5 = 555.
        linkHwnd->setGeometry(w - link.width() - linkMargin, linkMargin, link.width(),
                              link.height());
    }
    if (platform::isWindow(renderHwnd))
        renderHwnd->setGeometry(fit::evenFit(picture, renderWindowRect(QSize(w, h), linkHeight)));
}

QRect renderWindowRect(QSize video, int linkHeight) {
    // Below the credit line and no further down than the video window: the engine centres
    // the picture in all of the render window, so any part of it under the control bar would
    // take the picture's bottom edge with it.
    const int top = linkHeight + 10;
    // Example: a 480-high window with a 20-high link gives top 30 and height 450. std::max keeps
    // the height at 0 when the window is shorter than top.
    return QRect(0, top, video.width(), std::max(0, video.height() - top));
}

bool PlayWnd::logoShown() const {
    // A resource that did not decode leaves an empty image: nothing to show.
    if (logo == nullptr || logo->isNull())
        return false;
    // A picture on screen covers the logo; media without video leaves it in view.
    const int state = engineState();
    // The logo is hidden only while a file is playing or paused and the render window is visible.
    return !((state == statePlaying || state == statePaused) && renderWindowVisible());
}

void PlayWnd::paint(QPainter* painter, bool isRenderWindow) {
    if (painter == nullptr || !platform::isWindow(hwnd))
        return;
    const int w = hwnd->width();
    const int h = hwnd->height();
    // The whole area is filled black first, so a render-window paint shows black alone.
    painter->fillRect(QRect(0, 0, w, h), Qt::black);
    if (isRenderWindow || !logoShown())
        return;
    // Centred by integer division. Example: a 640x480 window and a 200x100 logo put it at
    // (220,190).
    const QRect at((w - logo->width()) / 2, (h - logo->height()) / 2, logo->width(),
                   logo->height());
    drawSkinImage(*painter, at, *logo, logoDoubled);
}

void PlayWnd::showContextMenu(std::unique_ptr<platform::Menu> menu) {
    platform::Menu* popup = menu != nullptr ? menu->subMenu(0) : nullptr;
    if (popup == nullptr)
        return;
    // Only the command that switches away from the current mode stays in the menu.
    popup->removeItem(fullScreen ? ID_FULLSCREEN : ID_LEAVE_FULLSCREEN);

    const int state = engineState();
    if (engine() != nullptr && engine()->isPlaying()) {
        popup->enableItem(ID_PLAY, false);
    } else {
        popup->enableItem(ID_PAUSE, false);
        if (state != statePaused)
            popup->enableItem(ID_STOP, false);
        if (playLogic == nullptr || playLogic->playList.count() == 0)
            popup->enableItem(ID_PLAY, false);
    }
    if (playLogic == nullptr || !playLogic->canSkip()) {
        popup->enableItem(ID_PREVIOUS, false);
        popup->enableItem(ID_NEXT, false);
    }
    // Steps and snapshots need a picture on screen: none before a file plays, after Stop,
    // or for sound alone.
    const bool filePlays = state == statePlaying || state == statePaused;
    // filePlays can only be true with an engine, because engineState() reports stateNothingSpecial
    // without one, so engine() is non-null when hasVideo() is called.
    if (!filePlays || !engine()->hasVideo())
        for (const int id : {ID_NEXT_FRAME, ID_PREVIOUS_FRAME, ID_SNAPSHOT})
            popup->enableItem(id, false);

    // The track, speed and chapter menus are gathered into one menu and inserted in a single step.
    platform::Menu fileMenus;
    const TrackMenuPicks picks =
        appendTrackMenus(fileMenus, engine(), playLogic != nullptr ? playLogic->currentLoad() : 0);
    appendSpeedMenu(fileMenus,
                    playLogic != nullptr ? playLogic->currentSpeed() : PlaybackSpeed::normal);
    // The load is read once, so a chapter pick carries the load that the menu was built for.
    const std::uint32_t load = playLogic != nullptr ? playLogic->currentLoad() : 0;
    appendChapterMenu(fileMenus,
                      playLogic != nullptr ? playLogic->chapterList() : std::vector<MediaChapter>{},
                      playLogic != nullptr ? playLogic->currentChapter() : -1, filePlays);
    // Before Exit and the separator above it: Exit stays the menu's last item.
    int at = popup->position(ID_EXIT);
    // Example: with Exit at position 7 and a separator at 6, the menus go in at 6. When there is
    // no Exit, they are appended at the end.
    if (at < 0)
        at = int(popup->items().size());
    else if (at > 0 && popup->items()[std::size_t(at - 1)].separator())
        --at;
    popup->insertItems(at, std::move(fileMenus));

    // The menu opens where the cursor is now, wherever the click was reported.
    const int chosen = platform::trackPopupMenu(*popup, platform::cursorPos(), mainWindow);
    // A dismissed menu reports 0 or less, and nothing is posted.
    if (chosen <= 0)
        return;
    // A track goes with the file it was offered for, which may have changed meanwhile.
    const auto pick = picks.find(chosen);
    // A track pick takes its parameter from picks, and a chapter pick replaces it with the load
    // and chapter index. Any other command posts 0.
    std::intptr_t param = pick != picks.end() ? trackPickParam(pick->second) : 0;
    if (const auto chapter = chapterPickOf(chosen, 0))
        param = chapterPickParam({load, chapter->index});
    platform::postMessage(mainWindow, WM_COMMAND, static_cast<WPARAM>(chosen), param);
}

void PlayWnd::autoHideCursor() {
    const QPoint p = platform::cursorPos();
    if (movedFrom(lastCursorPos, p)) {
        lastCursorPos = p;
        lastActivity = platform::tickCount();
        if (cursorHidden)
            platform::showCursor(true);
        cursorHidden = false;
        return;
    }
    // Small movements leave the anchor where it is, so a slow drift still counts as a move
    // once it adds up.
    if (engineState() != statePlaying || !platform::isWindow(hwnd) || !screenRect(hwnd).contains(p))
        return;
    // Unsigned 32-bit difference: right across the tick count's wrap-around.
    if (platform::tickCount() - lastActivity < cursorHideDelayMs)
        return;
    // The guard pairs each hide with one show, here, in resetCursorState and in the destructor.
    if (!cursorHidden)
        platform::showCursor(false);
    cursorHidden = true;
}

void PlayWnd::resetCursorState() {
    if (cursorHidden)
        platform::showCursor(true);
    cursorHidden = false;
    lastActivity = platform::tickCount();
    lastCursorPos = platform::cursorPos();
}

void PlayWnd::destroyWindows() {
    // The link and render windows go before the video window that parents them, and each pointer
    // is cleared so a later call has nothing left to destroy.
    linkFont.reset();
    if (platform::isWindow(linkHwnd))
        platform::destroyWindow(linkHwnd);
    linkHwnd = nullptr;
    if (platform::isWindow(renderHwnd))
        platform::destroyWindow(renderHwnd);
    renderHwnd = nullptr;
    if (platform::isWindow(hwnd))
        platform::destroyWindow(hwnd);
    hwnd = nullptr;
}

LRESULT videoDialogProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlayWnd* self = PlayWnd::instance();
    switch (message) {
    case WM_INITDIALOG:
        if (self != nullptr) {
            // The system's message font, underlined as a link is.
            self->linkFont = std::make_unique<QFont>(QApplication::font());
            self->linkFont->setUnderline(true);
            self->linkHwnd = createCreditLink(self->linkFont.get(), window);
        }
        return 1;
    case WM_SIZE:
        if (self != nullptr)
            self->layoutChildren();
        return 1;
    case WM_PAINT:
        if (self != nullptr)
            self->paint(platform::beginPaint(window), false);
        return 1;
    case WM_CONTEXTMENU:
        contextMenu();
        return 1;
    case WM_COMMAND:
        // A click on the static credit link arrives as STN_CLICKED, with the link control in
        // lParam.
        if (HIWORD(wParam) == STN_CLICKED)
            openHyperlink(reinterpret_cast<const QWidget*>(lParam));
        return 1;
    case WM_CTLCOLORSTATIC: {
        auto* dc = reinterpret_cast<QPainter*>(wParam);
        // The link text is drawn without a background, and hyperlinkCtlColor's result becomes the
        // message's answer.
        if (dc != nullptr)
            dc->setBackgroundMode(Qt::TransparentMode);
        return reinterpret_cast<LRESULT>(
            hyperlinkCtlColor(reinterpret_cast<const QWidget*>(lParam), dc));
    }
    case WM_LBUTTONDBLCLK:
        postFullScreenToggle();
        return 1;
    default:
        // Returning 0 leaves every other message unhandled.
        return 0;
    }
}

// Gives the picture the same double-click and context menu as the video window. Its paint passes
// isRenderWindow, so it fills black and never draws the logo.
LRESULT renderDialogProc(QWidget* window, UINT message, WPARAM, LPARAM) {
    PlayWnd* self = PlayWnd::instance();
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_PAINT:
        if (self != nullptr)
            self->paint(platform::beginPaint(window), true);
        return 1;
    case WM_CONTEXTMENU:
        contextMenu();
        return 1;
    case WM_LBUTTONDBLCLK:
        postFullScreenToggle();
        return 1;
    default:
        return 0;
    }
}

/*
 * Runs the control bar window: a single instance made on demand, which loads its skin images once,
 * lays out buttons and sliders on each resize, and paints from two off-screen buffers.
 * backgroundBuffer holds the brush with the tiled background. composeBuffer holds that background
 * with the volume and time sliders drawn over it. Time and volume changes redraw only their slider
 * into composeBuffer and ask for a repaint of its column; onPaint then copies the uncovered
 * background from one buffer and the slider columns from the other. Presses on a slider take the
 * mouse capture and seek or set the volume while dragging. playBarDialogProc routes the window's
 * messages to the instance, and nothing lays out or paints before create has made the window.
 */
#include "ui/PlayBar.h"

#include "platform/Accessibility.h"
#include "platform/AppGlobals.h"
#include "platform/Capture.h"
#include "platform/Clock.h"
#include "platform/Dialog.h"
#include "platform/Resources.h"
#include "platform/Window.h"
#include "playback/MediaPlayer.h"
#include "playback/PlayLogic.h"
#include "res/Dialogs.h"
#include "res/resource.h"
#include "ui/BarAccessibility.h"
#include "ui/BarControls.h"
#include "ui/BarGeometry.h"
#include "ui/ChapterMarks.h"
#include "ui/SkinImages.h"
#include "ui/WindowToolkit.h"

#include <QApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <QtMath>
#include <algorithm>
#include <new>

namespace {

MediaPlayer* engine() {
    // Null without play logic; callers then fall back to the idle state or kindVlc.
    return playLogic != nullptr ? playLogic->mediaPlayer : nullptr;
}

// Draws a part of an image given in logical pixels; the image may hold more device pixels.
void drawPart(QPainter& painter, QPoint to, const QImage& from, const QRect& part) {
    // The target is in logical pixels and the source in device pixels. At ratio 2, a 10 by 4 part
    // reads 20 by 8 source pixels.
    const qreal r = from.devicePixelRatio();
    painter.drawImage(QRectF(to, part.size()), from,
                      QRectF(part.x() * r, part.y() * r, part.width() * r, part.height() * r));
}

// Copies pixels as they are, without blending.
void copyImage(QPainter& painter, QPoint to, const QImage& from, const QRect& part) {
    const auto mode = painter.compositionMode();
    // Source mode replaces the target pixels, alpha included. The caller's mode is put back
    // afterwards.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    drawPart(painter, to, from, part);
    painter.setCompositionMode(mode);
}

// The logical width of an image that may hold more device pixels.
int logicalWidth(const QImage& image) {
    // Example: a strip 200 device pixels wide at ratio 2 is 100 logical pixels wide.
    return qRound(image.deviceIndependentSize().width());
}

} // namespace

PlayBar* PlayBar::self = nullptr;

PlayBar* PlayBar::instance() {
    // A failed allocation leaves self null, and instance() then returns null; existing() never
    // creates.
    if (self == nullptr)
        self = new (std::nothrow) PlayBar;
    return self;
}

PlayBar* PlayBar::existing() {
    return self;
}

void PlayBar::deleteInstance() {
    // Clearing self lets a later instance() make a new bar, and makes existing() return null for
    // messages that arrive afterwards.
    delete self;
    self = nullptr;
}

PlayBar::PlayBar() {
    // Images are keyed by control id. A row whose image is missing gets no entry, so findImage
    // returns null for it and placeControl leaves that control unplaced.
    for (const BarControl& row : barControls())
        if (auto image = loadSkin(row.png))
            images.emplace(static_cast<std::uint32_t>(row.id), std::move(image));
    barBackground = loadSkin("IDB_BAR_BKG");
    volumeKnob = loadSkin("IDB_VOLUME_BALL");
    timeFill = loadSkin("IDB_TIME_FORG");
    timeKnob = loadSkin("IDB_TIME_BALL");
    // Knob widths are cached for the slider arithmetic; a missing knob image counts as width 0.
    timeKnobWidth = timeKnob != nullptr ? timeKnob->width() : 0;
    volumeKnobWidth = volumeKnob != nullptr ? volumeKnob->width() : 0;
}

// A skin image, or null when the resource is missing or does not decode: a control
// without an image keeps out of the layout and stays undrawn, and the bar without its
// background keeps its fallback height instead of collapsing to nothing. Its twice-as-dense
// version is kept beside it when there is one.
std::unique_ptr<QImage> PlayBar::loadSkin(const char* name) {
    const auto bytes = platform::findPngResource(QString::fromLatin1(name));
    if (!bytes)
        return nullptr;
    std::unique_ptr<QImage> image(loadPngResource(*bytes));
    if (image == nullptr || image->isNull())
        return nullptr;
    QImage doubled = loadDoubledSkin(QString::fromLatin1(name), *image);
    // The doubled version is keyed by the address of the base image, which stays put as long as
    // its unique_ptr owns it.
    if (!doubled.isNull())
        doubles.emplace(image.get(), std::move(doubled));
    return image;
}

void PlayBar::drawSkin(QPainter& painter, const QRect& target, const QImage* image) const {
    if (image == nullptr)
        return;
    // An empty image is handed over when there is no doubled version.
    static const QImage none;
    const auto found = doubles.find(image);
    drawSkinImage(painter, target, *image, found != doubles.end() ? found->second : none);
}

PlayBar::~PlayBar() {
    // seekTip's callback captures this, so it is destroyed before the rest of the bar goes.
    seekTip.reset();
    forgetBarForAccessibility(*this);
    // The capture is released only when this bar holds it.
    if (platform::getCapture() == hwnd)
        platform::releaseCapture();
    if (platform::isWindow(window))
        platform::destroyWindow(window);
    hwnd = nullptr;
}

bool PlayBar::create(QWidget* parent) {
    // A second call keeps the existing window.
    if (hwnd != nullptr)
        return true;
    hwnd = platform::createDialog(playBarTemplate(), parent, playBarDialogProc);
    if (hwnd == nullptr)
        return false;
    window = hwnd;
    // controls is indexed by id - firstControlId, the mapping control() relies on.
    for (std::size_t i = 0; i < controls.size(); ++i)
        controls[i] = platform::getDlgItem(hwnd, firstControlId + int(i));
    // The paint covers every pixel, so nothing under the bar needs painting first.
    hwnd->setAttribute(Qt::WA_OpaquePaintEvent);
    hwnd->setProperty("corvilo.layeredColourKey", layeredColourKey);
    hwnd->setProperty("corvilo.layeredAlpha", layeredAlpha);
    describeBarForAccessibility(*this);
    seekTip = std::make_unique<SeekTip>(hwnd, [this](QPoint at) { return tipTextAt(at); });
    hwnd->show();
    return true;
}

bool PlayBar::setupFont() {
    // Tooltips are added here too; the result is always true.
    addToolTips();
    QFont font = QApplication::font();
    font.setPixelSize(textPixelHeight);
    textFont = font;
    return true;
}

bool PlayBar::addToolTips() {
    if (!live())
        return false;
    for (const BarControl& row : barControls())
        if (row.tooltip != nullptr && row.tooltip[0] != '\0')
            if (QWidget* child = control(row.id))
                child->setToolTip(QString::fromLatin1(row.tooltip));
    return true;
}

int PlayBar::getBarHeight() const {
    if (!live())
        return 0;
    // Without a background image the fallback height keeps the bar from collapsing.
    return barBackground != nullptr ? barBackground->height() : fallbackBarHeight;
}

QImage* PlayBar::findImage(int id) const {
    const auto found = images.find(static_cast<std::uint32_t>(id));
    return found != images.end() ? found->second.get() : nullptr;
}

QWidget* PlayBar::control(int id) const {
    const int i = id - firstControlId;
    // Ids outside the bar's range, and every id before create, give null.
    if (!live() || i < 0 || i >= int(controls.size()))
        return nullptr;
    return controls[std::size_t(i)].data();
}

std::optional<QRect> PlayBar::controlRect(int id) const {
    if (const QWidget* child = control(id))
        return child->geometry();
    return std::nullopt;
}

int PlayBar::knobWidth(int sliderId) const {
    // Any id other than the time bar is treated as the volume slider.
    return sliderId == IDC_TIME_BAR ? timeKnobWidth : volumeKnobWidth;
}

void PlayBar::updateButtons() {
    MediaPlayer* e = engine();
    // Without an engine the state reads as nothing special, which selects the idle button order.
    const int state = e != nullptr ? e->getState() : stateNothingSpecial;
    const int count = playLogic != nullptr ? playLogic->playList.count() : 0;
    const bool step = playLogic != nullptr && playLogic->canSkip();
    // Changes are applied in list order, so a later entry for the same id wins.
    for (const bar::ButtonChange& change : bar::buttonChanges(state, count, step, fullScreen)) {
        if (QWidget* child = control(change.id)) {
            child->setEnabled(change.enabled);
            child->setVisible(change.shown);
        }
    }
    // Outside playing and paused, elapsed returns to 0, so the knob goes back to the slider's
    // start.
    if (state != statePlaying && state != statePaused)
        elapsedMs = 0;
}

void PlayBar::onSize() {
    if (!live())
        return;
    lock();
    // Each placeControl returns the x for the next control. Open and Stop, Play and Pause, and the
    // two full-screen buttons are each placed at the same x and share a slot, and the chain
    // continues after the second of each pair.
    placeControl(IDC_OPEN, 1, +1, 0);
    const int a = placeControl(IDC_STOP, 1, +1, 0);
    placeControl(IDC_PLAY, a, +1, 0);
    const int b = placeControl(IDC_PAUSE, a, +1, 0);
    const int c = placeControl(IDC_PREV, b, +1, 0);
    const int leftEnd = placeControl(IDC_NEXT, c, +1, 0);

    // The right-hand group is laid out leftwards from the last pixel column; Mute and the volume
    // slider are moved down 3 pixels.
    const int r = hwnd->width() - 1;
    placeControl(IDC_FULLSCREEN, r, -1, 0);
    const int d = placeControl(IDC_LEAVE_FULLSCREEN, r, -1, 0);
    const int e = placeControl(IDC_MUTE, d, -1, 3);
    const int rightEnd = placeControl(IDC_VOLUME_BAR, e, -1, 3);
    // The time slider fills the gap between the two groups. A negative gap becomes an empty
    // rectangle in timeBarRect.
    placeTimeBar(leftEnd, rightEnd - leftEnd);
    if (const auto rc = controlRect(IDC_TIME_BAR))
        makeStrips(rc->width());

    hwnd->update();
    // The buffers must exist at the new size before composeSliders paints into them.
    createBuffers();
    if (composeBuffer.valid())
        composeSliders();
    unlock();
}

int PlayBar::placeControl(int id, int x, int direction, int yOffset) {
    QWidget* child = control(id);
    const QImage* image = findImage(id);
    if (child == nullptr || image == nullptr)
        return x;
    const bar::Placement p = bar::placeBeside(x, image->size(), direction, yOffset, getBarHeight());
    child->setGeometry(p.rect);
    return p.next;
}

void PlayBar::placeTimeBar(int x, int width) {
    QWidget* child = control(IDC_TIME_BAR);
    const QImage* image = findImage(IDC_TIME_BAR);
    if (child != nullptr && image != nullptr)
        child->setGeometry(bar::timeBarRect(x, width, image->height(), getBarHeight()));
}

QImage PlayBar::tiledStrip(const QImage* image, int width, qreal ratio) const {
    if (image == nullptr || width <= 0)
        return QImage();
    // The strip holds device pixels and starts transparent. Source mode copies the tiles as they
    // are, so transparent skin pixels stay transparent.
    QImage strip(qCeil(width * ratio), qCeil(image->height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    strip.setDevicePixelRatio(ratio);
    strip.fill(Qt::transparent);
    QPainter painter(&strip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    tileImage(painter, image, 0, 0, width);
    return strip;
}

void PlayBar::makeStrips(int width) {
    const qreal ratio = hwnd->devicePixelRatioF();
    // A strip is stale when its logical width or density differs. An empty strip has logical width
    // 0, so it is made as soon as the width is positive.
    const auto stale = [&](const QImage& strip) {
        return logicalWidth(strip) != width || strip.devicePixelRatio() != ratio;
    };
    if (stale(trackStrip))
        trackStrip = tiledStrip(findImage(IDC_TIME_BAR), width, ratio);
    if (stale(fillStrip))
        fillStrip = tiledStrip(timeFill.get(), width, ratio);
}

void PlayBar::autoHide() {
    if (activityTick == 0 || !live())
        return;
    const bool visible = !hwnd->isHidden();
    const QPoint cursor = platform::cursorPos();
    // The bar's rectangle in screen coordinates, the same space platform::cursorPos reports in.
    const QRect onScreen(hwnd->mapToGlobal(QPoint(0, 0)), hwnd->size());
    const bar::AutoHideInput in{
        activityTick, platform::tickCount(), visible,
        // A hidden bar does not hold the cursor: moving over its strip brings it back.
        visible && onScreen.contains(cursor), cursor, lastCursor};
    const bar::AutoHideStep step = bar::autoHideStep(in);
    if (step.action != bar::AutoHideAction::none) {
        hwnd->setVisible(step.action == bar::AutoHideAction::show);
        // The main window gives the video the bar's strip, or takes it back.
        platform::postMessage(mainWindow, WM_SIZE, 0, 0);
    }
    if (step.movement) {
        // The activity time restarts now, and the cursor becomes the reference the next tick
        // measures movement from.
        activityTick = bar::armedTick(in.now);
        lastCursor = cursor;
    }
}

void PlayBar::armAutoHide() {
    // armedTick keeps a tick count of 0 from reading as disarmed.
    activityTick = bar::armedTick(platform::tickCount());
    lastCursor = platform::cursorPos();
}

void PlayBar::disarmAutoHide() {
    activityTick = 0;
}

// --- painting ------------------------------------------------------------------------------

void PlayBar::createBuffers() {
    const int w = hwnd->width();
    const int h = hwnd->height();
    // As many device pixels as the screen has: the bar is drawn sharp at any density.
    const qreal ratio = hwnd->devicePixelRatioF();
    // Buffers are only remade when they are too small or of another density; a smaller bar keeps
    // the larger buffers.
    if (composeBuffer.covers(w, h, ratio))
        return;
    composeBuffer.make(w, h, ratio);
    backgroundBuffer.make(w, h, ratio);
    if (!backgroundBuffer.valid())
        return;
    // As the window paints it: the brush under the tiled skin.
    QPainter painter(&backgroundBuffer.image());
    // The brush goes down first, so transparent parts of the skin show the brush, as the window's
    // own paint does.
    painter.fillRect(QRect(0, 0, w, h), backBrush);
    tileImage(painter, barBackground.get(), 0, 0, w);
}

void PlayBar::composeSliders() {
    QPainter painter(&composeBuffer.image());
    // Background first, then both sliders over it; the Source copy wipes whatever the buffer held
    // before.
    copyImage(painter, QPoint(0, 0), backgroundBuffer.image(), backgroundBuffer.rect());
    drawVolumeBar(painter);
    drawTimeBar(painter);
}

void PlayBar::tileImage(QPainter& painter, const QImage* image, int x, int y, int width,
                        const QRect& within) const {
    if (image == nullptr || image->width() == 0)
        return;
    int done = 0;
    for (const int tw : bar::tileWidths(width, image->width())) {
        const QRect tile(x + done, y, tw, image->height());
        // A null within draws every tile; otherwise only tiles touching the dirty area are drawn.
        if (within.isNull() || within.intersects(tile))
            drawSkin(painter, tile, image);
        done += tw;
    }
}

void PlayBar::restoreBackground(int id, QPainter& painter) {
    // The full bar height under the slider is restored, so the old knob and text pixels are wiped
    // before redrawing.
    if (const auto rc = controlRect(id))
        copyImage(painter, QPoint(rc->left(), 0), backgroundBuffer.image(),
                  QRect(rc->left(), 0, rc->width(), getBarHeight()));
}

void PlayBar::copyButtonBackground(QPainter& painter, int id) {
    if (const auto rc = controlRect(id))
        copyImage(painter, QPoint(0, 0), backgroundBuffer.image(), *rc);
}

void PlayBar::onPaint(QPainter* painter) {
    if (painter == nullptr || !live())
        return;
    // Moved to a screen of another density: the buffers and strips are made again for it.
    if (composeBuffer.valid() && composeBuffer.ratio() != hwnd->devicePixelRatioF())
        onSize();
    lock();
    const QRect rc = hwnd->rect();
    // Only what the paint uncovers: a time change repaints just the slider columns.
    // The engine's clip is in the coordinates of the device, the top-level window's store.
    const QRect dirty = painter->paintEngine() != nullptr
                            ? painter->deviceTransform().inverted().mapRect(
                                  painter->paintEngine()->systemClip().boundingRect())
                            : QRect();
    // With no paint engine or no clip, dirty is empty and the whole bar is painted.
    const QRect area = dirty.isEmpty() ? rc : dirty & rc;
    // The buffer must reach the area's bottom-right pixel; otherwise the slower path draws the
    // background directly.
    if (backgroundBuffer.covers(area.right() + 1, area.bottom() + 1)) {
        // The same background, rendered once; the slider columns come from the compose
        // buffer just below, so they are left out here.
        QRegion uncovered(area);
        // Slider columns are left out only when composeBuffer exists, since presentSliders fills
        // them from it after unlock.
        if (composeBuffer.valid())
            for (const int id : sliderIds)
                if (const auto column = sliderColumn(id))
                    uncovered -= *column;
        for (const QRect& part : uncovered)
            copyImage(*painter, part.topLeft(), backgroundBuffer.image(), part);
    } else {
        // Without buffers, the brush is laid down and then the tiles, clipped to the dirty area.
        painter->fillRect(area, backBrush);
        if (rc.width() != 0)
            tileImage(*painter, barBackground.get(), 0, 0, rc.width(), area);
    }
    unlock();
    if (composeBuffer.valid())
        presentSliders(painter);
}

void PlayBar::onDrawItem(const platform::DrawItem& item) {
    if (item.ctlType != platform::ODT_BUTTON || item.painter == nullptr)
        return;
    const QImage* image = findImage(item.ctlId);
    if (image == nullptr)
        return;
    const bool pressed =
        (item.itemAction & platform::ODA_SELECT) != 0 || (item.itemState & platform::ODS_SELECTED);
    // A pressed button draws its image one pixel down and to the right.
    const int off = pressed ? 1 : 0;
    copyButtonBackground(*item.painter, item.ctlId);
    drawSkin(*item.painter,
             QRect(QPoint(item.rcItem.left() + off, item.rcItem.top() + off), image->size()),
             image);
}

void PlayBar::drawVolumeBar(QPainter& painter) {
    const auto rc = controlRect(IDC_VOLUME_BAR);
    const QImage* track = findImage(IDC_VOLUME_BAR);
    if (!rc || track == nullptr)
        return;
    restoreBackground(IDC_VOLUME_BAR, painter);
    drawSkin(painter, QRect(rc->topLeft(), track->size()), track);
    if (volumeKnob != nullptr) {
        const int x =
            rc->left() + bar::volumeKnobOffset(shownVolume, track->width(), volumeKnobWidth);
        // Equals top + (height - knob height) / 2: the knob is centred vertically on the slider's
        // rectangle.
        const int y = (rc->top() + rc->top() + rc->height() - volumeKnob->height()) / 2;
        drawSkin(painter, QRect(QPoint(x, y), volumeKnob->size()), volumeKnob.get());
    }
}

void PlayBar::drawTimeBar(QPainter& painter) {
    const auto rc = controlRect(IDC_TIME_BAR);
    const QImage* track = findImage(IDC_TIME_BAR);
    if (!rc || track == nullptr)
        return;
    restoreBackground(IDC_TIME_BAR, painter);
    const int kw = timeKnobWidth;
    const int w = rc->width();
    const TimeView view = timeView();
    const int filled = view.filled;
    drawnTime = view;
    if (w != 0) {
        // The prepared strip is used only when its width matches the slider; otherwise the track
        // is tiled directly.
        if (logicalWidth(trackStrip) == w)
            drawPart(painter, rc->topLeft(), trackStrip, QRect(0, 0, w, track->height()));
        else
            tileImage(painter, track, rc->left(), rc->top(), w);
    }
    if (filled != 0 && timeFill != nullptr) {
        // The whole tiles come from the strip; the last one is squeezed as tiling does.
        const int iw = timeFill->width();
        // whole is the largest multiple of the fill image's width within filled, taken from the
        // strip only when the strip reaches that far. With iw 8 and filled 21, whole is 16 and the
        // last 5 pixels are tiled.
        const int whole = logicalWidth(fillStrip) >= filled ? filled / iw * iw : 0;
        if (whole > 0)
            drawPart(painter, rc->topLeft(), fillStrip, QRect(0, 0, whole, timeFill->height()));
        tileImage(painter, timeFill.get(), rc->left() + whole, rc->top(), filled - whole);
    }
    // Marks go over the fill and under the knob, so the knob covers a mark as it passes.
    ChapterMarks::draw(painter, QRect(rc->topLeft(), QSize(w, track->height())), view.marks);
    if (timeKnob != nullptr) {
        const int kh = timeKnob->height();
        drawSkin(
            painter,
            QRect(rc->left() + filled, (rc->top() + rc->top() + rc->height() - kh) / 2, kw, kh),
            timeKnob.get());
    }

    const QString& text = view.text;
    const QFont previous = painter.font();
    // textFont is set only by setupFont; until then the painter's current font is used.
    if (textFont)
        painter.setFont(*textFont);
    // The static text is laid out again only when its string changes.
    if (timeLabel.text() != text) {
        timeLabel.setText(text);
        timeLabel.setTextFormat(Qt::PlainText);
        timeLabel.prepare(QTransform(), painter.font());
    }
    // Right-aligned on the line above the slider, cut at the slider's left end.
    const QSizeF size = timeLabel.size();
    painter.save();
    // The clip covers only the rows above the slider and its columns, so a long text is cut at the
    // slider's left end.
    painter.setClipRect(QRect(rc->left(), 0, w, rc->top()));
    painter.setPen(QColor(textColour));
    painter.drawStaticText(QPointF(rc->left() + w - size.width(), rc->top() - size.height()),
                           timeLabel);
    painter.restore();
    // The caller's font is restored after drawing the text.
    painter.setFont(previous);
}

PlayBar::TimeView PlayBar::timeView() const {
    const auto rc = controlRect(IDC_TIME_BAR);
    MediaPlayer* e = engine();
    const int w = rc ? rc->width() : 0;
    // The view holds the knob offset, the text and the chapter marks. updateTime compares it with
    // drawnTime to decide whether anything needs redrawing.
    return {rc ? int(bar::timeFilled(elapsedMs, totalMs, w, timeKnobWidth)) : 0,
            bar::timeText(elapsedMs, totalMs, e != nullptr ? e->kind() : kindVlc),
            playLogic != nullptr
                ? ChapterMarks::positions(playLogic->chapterList(), totalMs, w, timeKnobWidth)
                : std::vector<int>{}};
}

std::optional<QRect> PlayBar::sliderColumn(int id) const {
    const auto rc = controlRect(id);
    if (!rc)
        return std::nullopt;
    // The column spans the whole bar height, with its width capped at the buffer's width.
    return QRect(rc->left(), 0, std::min(composeBuffer.width(), rc->width()),
                 composeBuffer.height());
}

void PlayBar::presentSliders(QPainter* target, int onlyId) {
    lock();
    // Without a target, a repaint is requested only once something has been drawn into
    // composeBuffer. The paint event that follows copies the column from the buffer.
    if (target != nullptr || drawnFlag) {
        for (const int id : sliderIds) {
            if (onlyId != 0 && id != onlyId)
                continue;
            const auto column = sliderColumn(id);
            if (!column)
                continue;
            if (target != nullptr)
                copyImage(*target, column->topLeft(), composeBuffer.image(), *column);
            else
                hwnd->update(*column); // Qt paints only from a paint event
        }
    }
    unlock();
}

void PlayBar::readTimes() {
    if (MediaPlayer* e = engine()) {
        const int state = e->getState();
        if (state == statePlaying || state == statePaused) {
            // Times are read only while playing or paused; in any other state the last values
            // stay.
            elapsedMs = e->getTime();
            totalMs = e->getLength();
        }
    }
    // Clamps elapsed into 0 to total. With an unknown length of -1 and elapsed 500, elapsed
    // becomes -1 and then 0.
    if (elapsedMs > totalMs)
        elapsedMs = totalMs;
    if (elapsedMs < 0)
        elapsedMs = 0;
}

void PlayBar::updateTime() {
    readTimes();
    // Time events come many times a second, and a paused or idle player asks as well: only a
    // knob that moves or a text that changes is drawn and sent to the screen.
    if (composeBuffer.valid() && drawnTime != timeView()) {
        lock();
        {
            QPainter painter(&composeBuffer.image());
            drawTimeBar(painter);
        }
        // drawnFlag lets presentSliders ask for the repaint below.
        drawnFlag = true;
        unlock();
        presentSliders(nullptr, IDC_TIME_BAR);
        // Accessibility hears of a value change only when the view actually changed.
        platform::announceValueChange(control(IDC_TIME_BAR));
    }
    // Volume and mute are also checked on every time event.
    updateVolume();
}

void PlayBar::seekTo(std::int64_t ms) {
    readTimes();
    if (MediaPlayer* e = engine())
        e->setTime(std::clamp<std::int64_t>(ms, 0, std::max<std::int64_t>(totalMs, 0)));
    updateTime();
}

void PlayBar::updateVolume() {
    if (playLogic == nullptr)
        return;
    if (playLogic->muted != shownMuted) {
        shownMuted = playLogic->muted;
        platform::announceCheckedChange(control(IDC_MUTE));
    }
    // A muted player shows its volume knob at 0.
    const int v = playLogic->muted ? 0 : playLogic->volume;
    if (v == shownVolume)
        return;
    shownVolume = v;
    platform::announceValueChange(control(IDC_VOLUME_BAR));
    if (composeBuffer.valid()) {
        lock();
        {
            QPainter painter(&composeBuffer.image());
            drawVolumeBar(painter);
        }
        drawnFlag = true;
        unlock();
        presentSliders(nullptr, IDC_VOLUME_BAR);
    }
}

void PlayBar::resetTime() {
    if (hwnd != nullptr && platform::getCapture() == hwnd)
        platform::releaseCapture();
    // A stop inside full screen (Next, the end of a file, an open) must not leave the bar
    // stuck hidden or shown: there the auto-hide stays armed until full screen ends.
    if (!fullScreen)
        disarmAutoHide();
    else if (activityTick == 0)
        armAutoHide();
    // Total is cleared, so updateTime shows the start unless the engine still plays or is paused
    // and supplies fresh times.
    totalMs = 0;
    updateTime();
}

// --- the sliders ---------------------------------------------------------------------------

void PlayBar::onLButtonDown(LPARAM lParam) {
    // The first slider whose rectangle holds the press is dragged; a press elsewhere drags
    // nothing.
    dragId = 0;
    const QPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    for (const int id : {IDC_TIME_BAR, IDC_VOLUME_BAR}) {
        if (const auto rc = controlRect(id); rc && rc->contains(pt)) {
            dragId = id;
            break;
        }
    }
    if (dragId == 0)
        return;
    // The first drag step runs only once the capture is confirmed; mouse moves reach onDrag only
    // while it is held.
    platform::setCapture(hwnd);
    if (platform::getCapture() == hwnd)
        onDrag(lParam);
}

void PlayBar::onDrag(LPARAM lParam) {
    if (dragId == 0)
        return;
    const int x = GET_X_LPARAM(lParam);
    if (dragId == IDC_TIME_BAR) {
        // The length as the engine knows it now: a click that comes before the first time
        // event would otherwise seek within a length of 0, to the start.
        readTimes();
        if (const auto ms = timeUnder(x))
            seekTo(*ms);
        return;
    }
    const auto rc = controlRect(dragId);
    if (!rc)
        return;
    // A slider no wider than its knob has no position to go to.
    const auto f = bar::dragFraction(x, rc->left(), rc->left() + rc->width(), knobWidth(dragId));
    if (f && playLogic != nullptr)
        playLogic->setVolume(bar::dragVolume(*f));
}

std::optional<std::int64_t> PlayBar::timeUnder(int x) const {
    const auto rc = controlRect(IDC_TIME_BAR);
    if (!rc)
        return std::nullopt;
    // Uses totalMs as the last readTimes left it.
    return bar::sliderTime(x, rc->left(), rc->left() + rc->width(), timeKnobWidth, totalMs);
}

std::optional<QString> PlayBar::tipTextAt(QPoint at) {
    const auto rc = controlRect(IDC_TIME_BAR);
    if (!rc || !rc->contains(at))
        return std::nullopt;
    readTimes();
    // No tip while the length is unknown or 0.
    if (totalMs <= 0)
        return std::nullopt;
    const auto ms = timeUnder(at.x());
    if (!ms)
        return std::nullopt;
    MediaPlayer* e = engine();
    return bar::formatTime(*ms, e != nullptr ? e->kind() : kindVlc);
}

void PlayBar::endDrag() {
    if (hwnd != nullptr && platform::getCapture() == hwnd) {
        platform::releaseCapture();
        // dragId is cleared only when this bar held the capture.
        dragId = 0;
    }
}

// --- the dialog procedure ------------------------------------------------------------------

LRESULT playBarDialogProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive while the bar is being torn down must not make a new one.
    PlayBar* self = PlayBar::existing();
    // Capture is checked once, before the message is dispatched.
    const bool holding = self != nullptr && platform::getCapture() == self->hwnd;
    switch (message) {
    case WM_INITDIALOG:
        return 1;
    case WM_SIZE:
        if (self != nullptr)
            self->onSize();
        return 1;
    case WM_ERASEBKGND:
        return 1; // the paint covers everything
    case WM_PAINT:
        if (self != nullptr)
            self->onPaint(platform::beginPaint(window));
        return 0;
    case WM_DRAWITEM:
        if (self != nullptr && lParam != 0)
            self->onDrawItem(*reinterpret_cast<const platform::DrawItem*>(lParam));
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // OK and Cancel commands are consumed here and never reach the main window.
        if (id == IDOK || id == IDCANCEL)
            return 1;
        const BarControl* row = findBarControl(id);
        // An id with no table row, or with command 0, is left unhandled.
        if (row == nullptr || row->command == 0)
            return 0;
        // Posted, so the click is over before the main window acts on it.
        platform::postMessage(mainWindow, WM_COMMAND, static_cast<WPARAM>(row->command), 0);
        return 1;
    }
    case WM_MOUSEMOVE:
        if (holding)
            self->onDrag(lParam);
        return 1;
    case WM_LBUTTONDOWN:
        if (self != nullptr)
            self->onLButtonDown(lParam);
        return 1;
    case WM_LBUTTONUP:
        if (holding)
            self->endDrag();
        return 1;
    default:
        return 0;
    }
}

#include "platform/WindowPlacement.h"

#include "platform/ObjectTree.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QRegion>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>

namespace platform {
namespace {

constexpr const char* marginsProperty = "corvilo.frameMargins";
constexpr Qt::WindowStates shownStates =
    Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;

// The fields in their stored order.
std::array<std::uint32_t, 11> fieldsOf(const WINDOWPLACEMENT& p) {
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    const RECT& r = p.rcNormalPosition;
    return {p.length,
            p.flags,
            p.showCmd,
            u(p.ptMinPosition.x),
            u(p.ptMinPosition.y),
            u(p.ptMaxPosition.x),
            u(p.ptMaxPosition.y),
            u(r.left),
            u(r.top),
            u(r.right),
            u(r.bottom)};
}

bool inNormalState(const QWidget* window) {
    return (window->windowState() & shownStates) == 0;
}

QMargins currentFrameMargins(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
}

// Keeps the normal frame's margins as soon as the window manager has framed the window.
// Framing moves nothing Qt reports as a move or resize, so the first paints and activations
// after it are where the frame is seen; without this a window maximised before any move
// would lose its frame from the placement.
class FrameWatch : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::WindowActivate:
        case QEvent::Move:
        case QEvent::Resize: {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isVisible() && inNormalState(window)) {
                const QMargins margins = currentFrameMargins(window);
                if (!margins.isNull())
                    window->setProperty(marginsProperty, QVariant::fromValue(margins));
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
};

void watchFrame(QWidget* window) {
    if (directChildOf<FrameWatch>(window) != nullptr)
        return;
    window->installEventFilter(new FrameWatch(window));
}

// The frame around the normal window. A maximised frame may differ from the normal one, and
// before the window is shown the frame is unknown, so the last normal frame seen is kept.
QMargins frameMargins(QWidget* window) {
    watchFrame(window);
    if (window->isVisible() && inNormalState(window)) {
        const QMargins margins = currentFrameMargins(window);
        if (!margins.isNull()) {
            window->setProperty(marginsProperty, QVariant::fromValue(margins));
            return margins;
        }
        // No frame yet, or none any more on the way out of full screen: the last one seen.
    }
    const QVariant cached = window->property(marginsProperty);
    return cached.isValid() ? cached.value<QMargins>() : QMargins();
}

// Calls check whenever the native window moves, resizes or changes state, until check says
// it is done.
void watchNativeWindow(QWidget* window, const std::function<bool()>& check) {
    window->winId();
    QWindow* handle = window->windowHandle();
    if (handle == nullptr)
        return;
    auto* watch = new QObject(window);
    auto done = std::make_shared<bool>(false);
    auto run = [watch, check, done] {
        // Marked done first: the moves check makes come back here at once.
        if (*done)
            return;
        *done = true;
        if (check())
            watch->deleteLater();
        else
            *done = false;
    };
    QObject::connect(handle, &QWindow::xChanged, watch, run);
    QObject::connect(handle, &QWindow::yChanged, watch, run);
    QObject::connect(handle, &QWindow::widthChanged, watch, run);
    QObject::connect(handle, &QWindow::heightChanged, watch, run);
    QObject::connect(handle, &QWindow::windowStateChanged, watch, run);
    QObject::connect(handle, &QWindow::visibleChanged, watch, run);
}

// A window placed before its frame was known got its outer size as its client size. Once
// it shows in its normal state with a frame, the size is corrected, unless something else
// has resized it meanwhile; otherwise the window would grow by its frame on every run. A
// window that starts maximised is corrected when it is first restored.
void correctOnceFrameIsKnown(QWidget* window, const QRect& outer, bool startsMaximised) {
    const QSize placed = window->size();
    watchNativeWindow(window, [window, outer, placed, startsMaximised] {
        if (!window->isVisible() || !inNormalState(window))
            return false;
        const QMargins margins = currentFrameMargins(window);
        if (margins.isNull())
            return false;
        window->setProperty(marginsProperty, QVariant::fromValue(margins));
        if (window->size() == placed) {
            window->move(outer.topLeft());
            window->resize(outer.size().shrunkBy(margins));
        } else if (startsMaximised) {
            return false; // still on the way to maximised; the restore comes later
        }
        return true;
    });
}

} // namespace

void fitOnScreensOnceFramed(QWidget* window) {
    if (window == nullptr)
        return;
    watchNativeWindow(window, [window] {
        if (!window->isVisible() || !inNormalState(window))
            return false;
        const QMargins margins = currentFrameMargins(window);
        if (margins.isNull())
            return false;
        const QRect frame = window->frameGeometry();
        const QRect fitted = fitOnScreens(fromQRect(frame));
        if (fitted.isValid() && fitted != frame) {
            window->move(fitted.topLeft());
            window->resize(fitted.size().shrunkBy(margins));
        }
        return true;
    });
}

QByteArray WINDOWPLACEMENT::toBytes() const {
    QByteArray bytes(storedSize, '\0');
    auto* out = reinterpret_cast<uchar*>(bytes.data());
    for (const std::uint32_t field : fieldsOf(*this)) {
        qToLittleEndian(field, out);
        out += sizeof field;
    }
    return bytes;
}

std::optional<WINDOWPLACEMENT> WINDOWPLACEMENT::fromBytes(const QByteArray& bytes) {
    if (bytes.size() != qsizetype(storedSize))
        return std::nullopt;
    const auto* in = reinterpret_cast<const uchar*>(bytes.constData());
    const auto field = [in](int index) { return qFromLittleEndian<std::uint32_t>(in + 4 * index); };
    const auto signedField = [&](int index) { return static_cast<std::int32_t>(field(index)); };
    WINDOWPLACEMENT p;
    p.length = field(0);
    if (p.length != storedSize)
        return std::nullopt;
    p.flags = field(1);
    p.showCmd = field(2);
    p.ptMinPosition = {signedField(3), signedField(4)};
    p.ptMaxPosition = {signedField(5), signedField(6)};
    p.rcNormalPosition = {signedField(7), signedField(8), signedField(9), signedField(10)};
    return p;
}

QRect toQRect(const RECT& rect) {
    const auto last = [](std::int32_t exclusive) {
        return int(std::max<qint64>(qint64(exclusive) - 1, std::numeric_limits<int>::min()));
    };
    return QRect(QPoint(rect.left, rect.top), QPoint(last(rect.right), last(rect.bottom)));
}

RECT fromQRect(const QRect& rect) {
    return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

bool getWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement) {
    if (window == nullptr || placement == nullptr)
        return false;
    const Qt::WindowStates state = window->windowState();
    WINDOWPLACEMENT p;
    p.length = WINDOWPLACEMENT::storedSize;
    if (state & Qt::WindowMinimized)
        p.showCmd = SW_SHOWMINIMIZED;
    else if (state & Qt::WindowMaximized)
        p.showCmd = SW_SHOWMAXIMIZED;
    else
        p.showCmd = SW_SHOWNORMAL;
    if ((state & Qt::WindowMinimized) && (state & Qt::WindowMaximized))
        p.flags = WPF_RESTORETOMAXIMIZED;
    p.ptMinPosition = {-1, -1};
    p.ptMaxPosition = {-1, -1};
    QRect normal = window->normalGeometry();
    if (!normal.isValid())
        normal = window->geometry();
    p.rcNormalPosition = fromQRect(normal.marginsAdded(frameMargins(window)));
    *placement = p;
    return true;
}

bool setWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement) {
    if (window == nullptr || placement.length != WINDOWPLACEMENT::storedSize)
        return false;
    // The normal rectangle is set while the window is in its normal state, then the state.
    const Qt::WindowStates base = window->windowState() & ~shownStates;
    window->setWindowState(base);

    const QRect outer = fitOnScreens(placement.rcNormalPosition);
    if (outer.isValid()) {
        const bool frameKnown = window->isVisible() && !currentFrameMargins(window).isNull();
        // For a top level, move places the frame while resize sizes the inside.
        window->move(outer.topLeft());
        window->resize(outer.size().shrunkBy(frameMargins(window)));
        if (!frameKnown)
            correctOnceFrameIsKnown(window, outer, placement.showCmd == SW_SHOWMAXIMIZED);
    }

    Qt::WindowStates state = base;
    if (placement.showCmd == SW_SHOWMAXIMIZED)
        state |= Qt::WindowMaximized;
    if (placement.showCmd == SW_SHOWMINIMIZED) {
        if (placement.flags & WPF_RESTORETOMAXIMIZED)
            state |= Qt::WindowMaximized;
        if (window->isVisible())
            state |= Qt::WindowMinimized;
    }
    if (state != base)
        window->setWindowState(state);
    return true;
}

QRect fitOnScreens(const RECT& outer, const QList<QRect>& workAreas, const QRect& primary) {
    // 64-bit throughout: the stored values may be anything a 32-bit field holds.
    const qint64 left = outer.left, top = outer.top;
    const qint64 width = qint64(outer.right) - left, height = qint64(outer.bottom) - top;
    if (width <= 0 || height <= 0)
        return QRect();
    // Far beyond any screen, a rectangle cannot be shown whole; closer in, Qt's rectangles
    // and regions hold it safely.
    constexpr qint64 reach = qint64(1) << 24;
    const bool near = std::max({std::abs(left), std::abs(top), std::abs(left + width),
                                std::abs(top + height)}) < reach;
    if (near) {
        const auto whole = QRect(int(left), int(top), int(width), int(height));
        QRegion shown;
        for (const QRect& area : workAreas)
            shown += area;
        if ((QRegion(whole) - shown).isEmpty())
            return whole;
    }

    // The area that shows most of it, else the primary one, else the first there is: a
    // primary screen without a work area must not leave it where no screen shows it.
    QRect target = primary;
    if (!target.isValid()) {
        const auto first = std::find_if(workAreas.begin(), workAreas.end(),
                                        [](const QRect& area) { return area.isValid(); });
        if (first != workAreas.end())
            target = *first;
    }
    qint64 most = 0;
    for (const QRect& area : workAreas) {
        const auto overlap = [](qint64 start, qint64 length, qint64 areaStart, qint64 areaLength) {
            return std::max<qint64>(0, std::min(start + length, areaStart + areaLength) -
                                           std::max(start, areaStart));
        };
        // Each factor is at most the area's side, so the product stays within 64 bits.
        const qint64 shared = overlap(left, width, area.left(), area.width()) *
                              overlap(top, height, area.top(), area.height());
        if (shared > most) {
            most = shared;
            target = area;
        }
    }
    if (!target.isValid())
        return near ? QRect(int(left), int(top), int(width), int(height)) : QRect();

    const qint64 w = std::min<qint64>(width, target.width());
    const qint64 h = std::min<qint64>(height, target.height());
    const qint64 x = std::clamp<qint64>(left, target.left(), target.left() + target.width() - w);
    const qint64 y = std::clamp<qint64>(top, target.top(), target.top() + target.height() - h);
    return QRect(int(x), int(y), int(w), int(h));
}

QRect fitOnScreens(const RECT& outer) {
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    const QScreen* primary = QGuiApplication::primaryScreen();
    return fitOnScreens(outer, areas, primary != nullptr ? primary->availableGeometry() : QRect());
}

} // namespace platform

#include "WindowPlacement.moc"

/*
 * Gives Qt widgets window-procedure style messaging. ProcWindow turns Qt events (paint, size,
 * state, move, close, timer, context menu, double click and file drops) into calls to its
 * procedure, with packed wParam and lParam. sendMessage calls a procedure at once, while
 * postMessage queues a MessageEvent that event() delivers later. Destruction takes several steps:
 * destroyWindow sends WM_DESTROY, marks the widget with a property that isWindow reads, hides it
 * and defers its deletion, so messages still queued for it are dropped rather than delivered.
 * defWindowProc gives default handling, which a hook can replace.
 */
#include "platform/Window.h"

#include "platform/PathBytes.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>
#include <QUrl>
#include <QVariant>

namespace platform {
namespace {

// A dynamic property set only by destroyWindow; an unset property reads as false.
constexpr const char* destroyedProperty = "corvilo.destroyed";

class MessageEvent : public QEvent {
public:
    MessageEvent(UINT m, WPARAM w, LPARAM l)
        : QEvent(messageEventType()), message(m), wParam(w), lParam(l) {}
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// A function-local static that starts empty, which leaves defWindowProc on its built-in behaviour
// until a hook is set.
std::function<LRESULT(QWidget*, UINT, WPARAM, LPARAM)>& defHook() {
    static std::function<LRESULT(QWidget*, UINT, WPARAM, LPARAM)> hook;
    return hook;
}

QStringList localFiles(const QMimeData* mime) {
    QStringList paths;
    // A null or URL-less payload gives an empty list, which the drag handlers take as a refusal.
    if (mime == nullptr || !mime->hasUrls())
        return paths;
    // The URL's percent-encoded bytes are the file's own; toLocalFile would decode them as
    // UTF-8 and lose any that are not.
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && (url.host().isEmpty() || url.host() == u"localhost"))
            paths << pathFromBytes(
                QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
    return paths;
}

} // namespace

QEvent::Type messageEventType() {
    // Registered once, so every MessageEvent and every type check compare against the same value.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

ProcWindow::ProcWindow(WindowProc p, QWidget* parent) : QWidget(parent), proc(p) {}

LRESULT ProcWindow::call(UINT message, WPARAM wParam, LPARAM lParam) {
    // A window without a procedure answers 0, just as sendMessage does.
    return proc != nullptr ? proc(this, message, wParam, lParam) : 0;
}

bool ProcWindow::event(QEvent* e) {
    if (e->type() == messageEventType()) {
        auto* m = static_cast<MessageEvent*>(e);
        // A message posted before its window was destroyed is consumed here but not passed on.
        if (platform::isWindow(this))
            call(m->message, m->wParam, m->lParam);
        return true;
    }
    return QWidget::event(e);
}

void ProcWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The pointer is valid only during the two calls below; beginPaint gives it to the procedure,
    // and outside paintEvent it is null.
    painter = &p;
    call(WM_ERASEBKGND, reinterpret_cast<WPARAM>(&p), 0);
    call(WM_PAINT, 0, 0);
    painter = nullptr;
}

void ProcWindow::sendSize() {
    WPARAM kind = SIZE_RESTORED;
    // Minimised is tested first, so a window that is both minimised and maximised reports
    // SIZE_MINIMIZED.
    if (isMinimized())
        kind = SIZE_MINIMIZED;
    else if (isMaximized())
        kind = SIZE_MAXIMIZED;
    // Width goes in the low word and height in the high word: 640 by 480 packs 640 low and 480
    // high.
    call(WM_SIZE, kind, MAKELPARAM(width(), height()));
}

void ProcWindow::resizeEvent(QResizeEvent*) {
    sendSize();
}

void ProcWindow::changeEvent(QEvent* e) {
    // Minimising, restoring and the window manager's own state changes may change no size
    // in Qt, but the procedure must hear of them.
    if (e->type() == QEvent::WindowStateChange)
        sendSize();
    QWidget::changeEvent(e);
}

void ProcWindow::moveEvent(QMoveEvent*) {
    // This is the screen position of the client area's origin, not the frame's.
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    call(WM_MOVE, 0, MAKELPARAM(origin.x(), origin.y()));
}

void ProcWindow::closeEvent(QCloseEvent* e) {
    // The procedure decides whether and how the window goes away.
    e->ignore();
    call(WM_CLOSE, 0, 0);
}

void ProcWindow::timerEvent(QTimerEvent* e) {
    // The procedure tells its timers apart by the Qt timer id passed in wParam.
    call(WM_TIMER, static_cast<WPARAM>(e->timerId()), 0);
}

void ProcWindow::contextMenuEvent(QContextMenuEvent* e) {
    // wParam names the window clicked, lParam carries the screen position.
    const QPoint at = e->globalPos();
    call(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(this), MAKELPARAM(at.x(), at.y()));
}

void ProcWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    // Only a left double click reaches the procedure; others get Qt's default handling.
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    const QPoint at = e->position().toPoint();
    call(WM_LBUTTONDBLCLK, 0, MAKELPARAM(at.x(), at.y()));
}

void ProcWindow::dragEnterEvent(QDragEnterEvent* e) {
    // One local file in the payload is enough to accept the drag.
    if (!localFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void ProcWindow::dragMoveEvent(QDragMoveEvent* e) {
    if (!localFiles(e->mimeData()).isEmpty())
        e->acceptProposedAction();
}

void ProcWindow::dropEvent(QDropEvent* e) {
    // The drop lives on the stack, so the pointer in wParam is valid only during the call and the
    // procedure must copy the paths.
    DropFiles drop{localFiles(e->mimeData())};
    if (drop.paths.isEmpty())
        return;
    e->acceptProposedAction();
    call(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
}

ProcWindow* createWindow(WindowProc proc, const QString& caption, QWidget* parent) {
    auto* window = new ProcWindow(proc, parent);
    window->setWindowTitle(caption);
    // WM_CREATE is sent directly once the title is set; the window is not shown yet.
    sendMessage(window, WM_CREATE, 0, 0);
    return window;
}

QPainter* beginPaint(QWidget* window) {
    // A widget that is no ProcWindow, or a call made outside paintEvent, gives null.
    auto* procWindow = dynamic_cast<ProcWindow*>(window);
    return procWindow != nullptr ? procWindow->currentPainter() : nullptr;
}

void postMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window drops the message; once posted, the event belongs to Qt's queue.
    if (window != nullptr)
        QCoreApplication::postEvent(window, new MessageEvent(message, wParam, lParam));
}

LRESULT sendMessage(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* procWindow = dynamic_cast<ProcWindow*>(window);
    // The call is synchronous and skips the event queue.
    if (procWindow == nullptr || procWindow->procedure() == nullptr)
        return 0;
    return procWindow->procedure()(window, message, wParam, lParam);
}

bool isWindow(const QWidget* window) {
    return window != nullptr && !window->property(destroyedProperty).toBool();
}

void destroyWindow(QWidget* window) {
    if (!isWindow(window))
        return;
    // WM_DESTROY is sent before the mark, so the procedure still sees a live window; a second
    // destroyWindow returns early.
    sendMessage(window, WM_DESTROY, 0, 0);
    window->setProperty(destroyedProperty, true);
    window->hide();
    // Deletion is deferred because this may run inside the window's own procedure, for example
    // WM_CLOSE passed to defWindowProc.
    window->deleteLater();
}

LRESULT defWindowProc(QWidget* window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A hook, when set, replaces the default handling completely, WM_CLOSE included.
    if (defHook())
        return defHook()(window, message, wParam, lParam);
    if (message == WM_CLOSE)
        destroyWindow(window);
    return 0;
}

void setDefWindowProcHook(std::function<LRESULT(QWidget*, UINT, WPARAM, LPARAM)> hook) {
    // An empty function removes the hook.
    defHook() = std::move(hook);
}

} // namespace platform

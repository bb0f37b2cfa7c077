/*
 * Gives the tick count and cursor position from test-set sources when present, else from a
 * monotonic timer and the real cursor, and keeps the cursor's show/hide counter.
 */
#include "platform/Clock.h"

#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>

namespace platform {
namespace {

std::function<std::uint32_t()>& tickSource() {
    static std::function<std::uint32_t()> source;
    return source;
}

std::function<QPoint()>& cursorSource() {
    static std::function<QPoint()> source;
    return source;
}

int displayCount = 0;

} // namespace

std::uint32_t tickCount() {
    if (tickSource())
        return tickSource()();
    // Started on the first real reading, so real ticks count from that call onward.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Truncated on purpose: callers work with wrapping 32-bit differences.
    return static_cast<std::uint32_t>(clock.elapsed());
}

QPoint cursorPos() {
    if (cursorSource())
        return cursorSource()();
    return QCursor::pos();
}

void setTickSource(std::function<std::uint32_t()> source) {
    tickSource() = std::move(source);
}

void setCursorSource(std::function<QPoint()> source) {
    cursorSource() = std::move(source);
}

int showCursor(bool show) {
    // Only crossing zero acts: from 0 a hide makes -1 and sets the blank cursor, another hide
    // makes -2 and does nothing, and shows restore the cursor only on reaching 0 again.
    const bool wasHidden = displayCount < 0;
    displayCount += show ? 1 : -1;
    const bool hidden = displayCount < 0;
    // A blank override cursor covers every window of the program, child windows too.
    if (hidden && !wasHidden && qGuiApp != nullptr)
        QGuiApplication::setOverrideCursor(QCursor(Qt::BlankCursor));
    else if (!hidden && wasHidden && qGuiApp != nullptr)
        QGuiApplication::restoreOverrideCursor();
    return displayCount;
}

int cursorDisplayCount() {
    return displayCount;
}

} // namespace platform

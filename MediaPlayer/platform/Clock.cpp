#include "platform/Clock.h"

#include <QCursor>
#include <QElapsedTimer>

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

} // namespace

std::uint32_t tickCount() {
    if (tickSource())
        return tickSource()();
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Starts at an arbitrary point and wraps, as the tick count it stands for does.
    return static_cast<std::uint32_t>(clock.elapsed() + 1000);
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

} // namespace platform

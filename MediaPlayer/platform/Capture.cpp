#include "platform/Capture.h"

#include "platform/Window.h"

#include <QPointer>
#include <QWidget>

namespace platform {
namespace {

// While a button is held, Qt already sends every move and the release to the widget that
// was pressed; the capture only records who took it.
QPointer<QWidget>& holder() {
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void setCapture(QWidget* window) {
    holder() = isWindow(window) && window->isVisible() ? window : nullptr;
}

QWidget* getCapture() {
    QWidget* window = holder().data();
    return isWindow(window) ? window : nullptr;
}

void releaseCapture() {
    holder() = nullptr;
}

} // namespace platform

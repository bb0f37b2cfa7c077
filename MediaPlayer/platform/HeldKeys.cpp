#include "platform/HeldKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

namespace platform {

namespace {

int combined(const QKeyEvent& e) {
    // The keypad's own modifier does not make another key of it.
    return QKeyCombination(e.modifiers() & ~Qt::KeypadModifier, Qt::Key(e.key())).toCombined();
}

} // namespace

HeldKeys::HeldKeys(QWidget* window) : QObject(window), window(window) {
    // Before the shortcuts: the window system asks the focused widget whether it takes a key
    // (ShortcutOverride) before any shortcut sees the key.
    QCoreApplication::instance()->installEventFilter(this);
}

void HeldKeys::add(QKeyCombination key) {
    // No release yet: the first press is always a press.
    released.emplace(key.toCombined(), 0);
}

bool HeldKeys::repeats(unsigned long releaseMs, unsigned long pressMs) {
    return releaseMs != 0 && pressMs >= releaseMs && pressMs - releaseMs <= repeatGapMs;
}

bool HeldKeys::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
        return false;
    const auto* widget = qobject_cast<const QWidget*>(watched);
    if (window == nullptr || widget == nullptr || widget->window() != window)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto found = released.find(combined(*key));
    if (found == released.end())
        return false;
    if (type == QEvent::KeyRelease) {
        found->second = key->timestamp();
        return false;
    }
    if (!key->isAutoRepeat() && !repeats(found->second, key->timestamp()))
        return false;
    // Taken by the widget, which does nothing with it: no shortcut is made of it.
    key->accept();
    return true;
}

} // namespace platform

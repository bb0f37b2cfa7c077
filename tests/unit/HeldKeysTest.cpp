#include "platform/HeldKeys.h"

#include <QKeyEvent>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// What the window system asks before any shortcut sees a press: accepted means the widget
// takes the key, and no shortcut is made of it.
bool shortcutHeldBack(QWidget& to, Qt::Key key, unsigned long ms, bool autoRepeat = false) {
    QKeyEvent ask(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(), autoRepeat);
    ask.setTimestamp(ms);
    ask.ignore();
    QCoreApplication::sendEvent(&to, &ask);
    return ask.isAccepted();
}

void release(QWidget& to, Qt::Key key, unsigned long ms) {
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    up.setTimestamp(ms);
    QCoreApplication::sendEvent(&to, &up);
}

// A held key's repeats, whether Qt knows them or they come as a release and a press of one
// moment, are held back; a second press of a person's, however quick, and other keys are not.
TEST(HeldKeys, HoldsBackRepeatsOnly) {
    QWidget window;
    QWidget child(&window);
    auto* held = new platform::HeldKeys(&window);
    held->add(QKeyCombination(Qt::Key_S));

    EXPECT_FALSE(shortcutHeldBack(child, Qt::Key_S, 1000));
    EXPECT_TRUE(shortcutHeldBack(child, Qt::Key_S, 1030, true)) << "a repeat Qt knows";
    release(child, Qt::Key_S, 1060);
    EXPECT_TRUE(shortcutHeldBack(child, Qt::Key_S, 1060)) << "released and pressed at once";
    release(child, Qt::Key_S, 1090);
    EXPECT_TRUE(shortcutHeldBack(child, Qt::Key_S, 1091));
    release(child, Qt::Key_S, 1120);
    EXPECT_FALSE(shortcutHeldBack(child, Qt::Key_S, 1150)) << "pressed again 30 ms after";
    release(child, Qt::Key_Period, 1200);
    EXPECT_FALSE(shortcutHeldBack(child, Qt::Key_Period, 1200)) << "a key that repeats";

    // Another window's keys are its own.
    QWidget other;
    release(other, Qt::Key_S, 1300);
    EXPECT_FALSE(shortcutHeldBack(other, Qt::Key_S, 1300));
}

} // namespace

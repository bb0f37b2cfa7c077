#pragma once

// What the desktop's accessibility bus (and so a screen reader) learns of the player's own
// windows and owner-drawn controls. Qt describes its standard widgets itself; a widget
// described here gets its role, name, state, value and default action from its description.

#include <QString>
#include <functional>

class QWidget;

namespace platform {

enum class AccessibleKind {
    window,  // a top-level frame, named by its caption
    pane,    // a part of the window that holds others
    toolBar, // a strip of controls
    canvas,  // a picture drawn by someone else
    button,  // a push button; its default action presses it
    toggle,  // a push button that stays checked or not
    slider,  // a value in a range, which can be set
    link,    // a text that opens an address
};

struct AccessibleDescription {
    AccessibleKind kind = AccessibleKind::pane;
    QString name = {};                       // empty for a window: its caption
    std::function<void()> press = {};        // buttons, toggles and links: the default action
    std::function<bool()> checked = {};      // toggles
    std::function<double()> value = {};      // sliders: the current value
    std::function<double()> maximum = {};    // sliders: the largest value (the smallest is 0)
    std::function<void(double)> setTo = {};  // sliders: what setting the value does
    std::function<QString()> valueText = {}; // sliders: the value as people read it
    double step = 1;                         // sliders: what increase and decrease move by
};

// Lets described widgets speak for themselves; once per process, before they are shown.
void installAccessibility();
// Describes the widget (before it is first asked about), or replaces its description.
void describeAccessible(QWidget* widget, AccessibleDescription description);
// Takes the description away (and any announcement still pending for it), for a widget that
// outlives what its description reads: the widget then answers as a plain one.
void forgetAccessible(QWidget* widget);
// Tells listeners that a slider's value changed. While it keeps changing, they hear of it
// at most once a second, and always of the last value.
void announceValueChange(QWidget* widget);
// Tells listeners that a toggle's checked state changed.
void announceCheckedChange(QWidget* widget);
// Tells listeners a short text once, as the described widget's new description (Qt 6.4 has
// no announcement of its own): readers speak a description change of the window in front.
// The widget keeps the text as its description until the next one.
void announceText(QWidget* widget, const QString& text);

} // namespace platform

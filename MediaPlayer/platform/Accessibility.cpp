/*
 * Gives widgets a described accessibility. describeAccessible hangs an AccessibleDescription on a
 * widget as a child object, and a factory installed once makes a DescribedWidget interface for any
 * widget carrying one. That interface answers name, value, state, geometry and actions through the
 * description's functions. The announce functions raise value, checked and description events,
 * with value events spaced at least a second apart per widget. forgetAccessible removes the
 * description, after which existing interfaces answer as plain widgets.
 */
#include "platform/Accessibility.h"

#include "platform/MenuItemAccessible.h"
#include "platform/ObjectTree.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Least time between two value events for one widget.
constexpr int announceIntervalMs = 1000;

// A widget's description, kept as its child so that it goes with it.
class Described : public QObject {
    Q_OBJECT

public:
    // Parented to the widget, so it is deleted with it; the object name set here is what
    // describedOf looks for.
    Described(QWidget* widget, AccessibleDescription d)
        : QObject(widget), description(std::move(d)) {
        setObjectName(QStringLiteral("corvilo.accessible"));
    }

    AccessibleDescription description;
    // Serves as the Description text when the description gives no valueText.
    QString announcement; // the last text announced through the widget
    QElapsedTimer lastAnnounced;
    // Set while a delayed announcement waits, so further changes in that second schedule no second
    // timer.
    bool announcePending = false;
};

Described* describedOf(const QObject* object) {
    return directChildOf<Described>(object, QStringLiteral("corvilo.accessible"));
}

QAccessible::Role roleOf(AccessibleKind kind) {
    switch (kind) {
    case AccessibleKind::window:
        return QAccessible::Window;
    case AccessibleKind::pane:
        return QAccessible::Pane;
    case AccessibleKind::toolBar:
        return QAccessible::ToolBar;
    case AccessibleKind::canvas:
        return QAccessible::Canvas;
    case AccessibleKind::button:
    case AccessibleKind::toggle:
        return QAccessible::Button;
    case AccessibleKind::slider:
        return QAccessible::Slider;
    case AccessibleKind::link:
        return QAccessible::Link;
    }
    // Reached only for a kind outside the listed enumerators.
    return QAccessible::Client;
}

// The interface of a described widget; every answer is read from the description when asked,
// so it follows the player's state.
class DescribedWidget : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    DescribedWidget(QWidget* widget, AccessibleKind kind)
        : QAccessibleWidget(widget, roleOf(kind)), kind(kind) {}

    QString text(QAccessible::Text t) const override {
        const AccessibleDescription* d = description();
        if (d == nullptr)
            return QAccessibleWidget::text(t);
        switch (t) {
        case QAccessible::Name:
            // A window, or a description without a name, keeps the name Qt derives for the widget.
            return kind == AccessibleKind::window || d->name.isEmpty() ? QAccessibleWidget::text(t)
                                                                       : d->name;
        case QAccessible::Value:
        case QAccessible::Description:
            // AT-SPI has no text for a value: readers find it in the description.
            if (d->valueText)
                return d->valueText();
            // valueText, when present, wins for both texts; otherwise the last announced text
            // stands in for the description only.
            if (const Described* info = describedOf(object());
                t == QAccessible::Description && !info->announcement.isEmpty())
                return info->announcement;
            return QAccessibleWidget::text(t);
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (kind == AccessibleKind::toggle) {
            s.checkable = true;
            const AccessibleDescription* d = description();
            // Checked only when there is a description with a checked function that returns true.
            s.checked = d != nullptr && d->checked && d->checked();
        }
        if (kind == AccessibleKind::link)
            s.linked = true;
        // A slider is an area its parent paints: it shows when the parent does.
        if (kind == AccessibleKind::slider && shownByParent())
            s.invisible = false;
        return s;
    }

    QRect rect() const override {
        if (kind != AccessibleKind::slider || !shownByParent())
            return QAccessibleWidget::rect();
        const QWidget* w = widget();
        // The slider's geometry is in its parent's coordinates, so its corner is mapped to the
        // screen through the parent.
        return QRect(w->parentWidget()->mapToGlobal(w->geometry().topLeft()), w->size());
    }

    QStringList actionNames() const override {
        switch (kind) {
        case AccessibleKind::button:
        case AccessibleKind::link:
            return {pressAction()};
        case AccessibleKind::toggle:
            return {pressAction(), toggleAction()};
        case AccessibleKind::slider:
            return {increaseAction(), decreaseAction()};
        default:
            return QAccessibleWidget::actionNames();
        }
    }

    void doAction(const QString& action) override {
        const AccessibleDescription* d = description();
        if (d == nullptr || !widget()->isEnabled())
            return;
        // Press and toggle both run press; a toggle has no separate function for toggling.
        if ((action == pressAction() || action == toggleAction()) && d->press)
            d->press();
        else if (action == increaseAction() || action == decreaseAction())
            setCurrentValue(currentValue().toDouble() +
                            (action == increaseAction() ? d->step : -d->step));
        else
            QAccessibleWidget::doAction(action);
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        // Only sliders offer the value interface; other kinds keep what QAccessibleWidget gives.
        if (t == QAccessible::ValueInterface && kind == AccessibleKind::slider)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QVariant currentValue() const override {
        const AccessibleDescription* d = description();
        return d != nullptr && d->value ? d->value() : 0.0;
    }
    void setCurrentValue(const QVariant& v) override {
        const AccessibleDescription* d = description();
        if (d == nullptr || !d->setTo || !widget()->isEnabled())
            return;
        // A reader may send anything a double holds: not-a-number or an infinity has no
        // place on the slider, and converting it to the player's integers is undefined.
        bool isNumber = false;
        const double wanted = v.toDouble(&isNumber);
        if (!isNumber || !std::isfinite(wanted))
            return;
        const double top = maximumValue().toDouble();
        // Kept within 0 and the maximum: 130 with a maximum of 100 becomes 100, and -5 becomes 0.
        d->setTo(std::clamp(wanted, 0.0, top));
    }
    QVariant maximumValue() const override {
        const AccessibleDescription* d = description();
        // A negative maximum reads as 0, which keeps the clamp's lower bound from exceeding its
        // upper bound.
        return d != nullptr && d->maximum ? std::max(0.0, d->maximum()) : 0.0;
    }
    QVariant minimumValue() const override { return 0.0; }
    QVariant minimumStepSize() const override {
        const AccessibleDescription* d = description();
        return d != nullptr ? d->step : 1.0;
    }

private:
    bool shownByParent() const {
        const QWidget* parent = widget()->parentWidget();
        return parent != nullptr && parent->isVisible();
    }

    const AccessibleDescription* description() const {
        const Described* info = describedOf(object());
        return info != nullptr ? &info->description : nullptr;
    }

    AccessibleKind kind;
};

// Returning null for an object without a description lets Qt try its other factories or its
// default interface.
QAccessibleInterface* factory(const QString&, QObject* object) {
    const Described* info = describedOf(object);
    if (info == nullptr || !object->isWidgetType())
        return nullptr;
    return new DescribedWidget(static_cast<QWidget*>(object), info->description.kind);
}

void sendValueChange(QWidget* widget) {
    if (Described* info = describedOf(widget)) {
        // The timer restarts at each event sent, so the one-second spacing counts from the last
        // event that went out.
        info->lastAnnounced.start();
        const double value = info->description.value ? info->description.value() : 0.0;
        QAccessibleValueChangeEvent event(widget, value);
        QAccessible::updateAccessibility(&event);
    }
}

} // namespace

void installAccessibility() {
    // The static initializer runs once, so both factories are installed only once however often
    // this is called.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        QAccessible::installFactory(MenuItemAccessible::create);
        return true;
    }();
    (void)installed;
}

void describeAccessible(QWidget* widget, AccessibleDescription description) {
    if (widget == nullptr)
        return;
    // Replaces any earlier description, so a widget carries at most one.
    delete describedOf(widget);
    new Described(widget, std::move(description));
    // Qt may have made the widget a standard interface already (a button does, when its
    // text is set): it goes, so the next question gets the described one.
    QAccessibleInterface* existing = QAccessible::queryAccessibleInterface(widget);
    if (existing != nullptr && dynamic_cast<DescribedWidget*>(existing) == nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(existing));
}

void forgetAccessible(QWidget* widget) {
    // Interfaces the reader already holds read the description at every question: without
    // one they answer as a plain widget, and nothing they reach can be gone.
    delete describedOf(widget);
}

void announceValueChange(QWidget* widget) {
    Described* info = describedOf(widget);
    if (info == nullptr || !QAccessible::isActive() || info->announcePending)
        return;
    // -1 marks a widget never announced before, whose value goes out at once.
    const qint64 since = info->lastAnnounced.isValid() ? info->lastAnnounced.elapsed() : -1;
    if (since < 0 || since >= announceIntervalMs) {
        sendValueChange(widget);
        return;
    }
    // Too soon after the last: the value as it is then goes out when the second is up.
    info->announcePending = true;
    // The timer's context is info, so if the description is deleted first, with its widget or by
    // forgetAccessible, the callback never runs.
    QTimer::singleShot(int(announceIntervalMs - since), info, [info, widget] {
        info->announcePending = false;
        sendValueChange(widget);
    });
}

void announceCheckedChange(QWidget* widget) {
    if (describedOf(widget) == nullptr || !QAccessible::isActive())
        return;
    // Only the checked flag is marked as changed; readers fetch the new state through state().
    QAccessible::State changed;
    changed.checked = true;
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
}

void announceText(QWidget* widget, const QString& text) {
    Described* info = describedOf(widget);
    if (info == nullptr)
        return;
    // Stored even when no reader is active, so a later question still gets the latest text.
    info->announcement = text;
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

} // namespace platform

#include "Accessibility.moc"

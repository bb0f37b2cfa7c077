/*
 * Gives screen readers their own view of the actions in the player's menus. describe tags an
 * action with a dynamic property, and create answers only for tagged actions. The interface reads
 * everything live from the action and its parent QMenu: the name with its key removed, the key as
 * the accelerator and key binding, the item's screen rectangle, and its state. It offers one press
 * action, which triggers the item the same way a click does.
 */
#include "platform/MenuItemAccessible.h"

#include <QAction>
#include <QMenu>
#include <QVariant>

namespace platform {
namespace {

// Set on the action by describe and read only by create.
constexpr const char* markProperty = "corvilo.menuItem";

} // namespace

QString menuItemName(const QString& text) {
    // Takes the part before the first tab; with no tab, the whole text.
    const QString name = text.section(u'\t', 0, 0);
    QString plain;
    plain.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        // Isolates only steer how a name from a file is drawn: there is nothing to read.
        if (name[i] == QChar(0x2068) || name[i] == QChar(0x2069))
            continue;
        // "&&" is a '&' of the name; a single '&' only marks the access letter.
        if (name[i] == u'&' && i + 1 < name.size())
            ++i;
        else if (name[i] == u'&')
            continue;
        plain += name[i];
    }
    return plain;
}

QString menuItemKey(const QString& text) {
    const qsizetype tab = text.indexOf(u'\t');
    // "Pause\tSpace " gives "Space"; text without a tab gives an empty key.
    return tab < 0 ? QString() : text.mid(tab + 1).trimmed();
}

// action is a QPointer and becomes null once the QAction is deleted, which is why every method
// checks it.
MenuItemAccessible::MenuItemAccessible(QAction* a) : action(a) {}

void MenuItemAccessible::describe(QAction* action) {
    if (action != nullptr)
        action->setProperty(markProperty, true);
}

QAccessibleInterface* MenuItemAccessible::create(const QString&, QObject* object) {
    auto* item = qobject_cast<QAction*>(object);
    if (item == nullptr || !item->property(markProperty).toBool())
        return nullptr;
    return new MenuItemAccessible(item);
}

QMenu* MenuItemAccessible::menu() const {
    // The item is valid only while the action's parent object is a QMenu.
    return action != nullptr ? qobject_cast<QMenu*>(action->parent()) : nullptr;
}

bool MenuItemAccessible::isValid() const {
    return menu() != nullptr;
}

QObject* MenuItemAccessible::object() const {
    return action;
}

QWindow* MenuItemAccessible::window() const {
    QMenu* m = menu();
    return m != nullptr ? m->windowHandle() : nullptr;
}

QAccessibleInterface* MenuItemAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(menu());
}

// A menu item is a leaf, so it has no children to return or find.
QAccessibleInterface* MenuItemAccessible::child(int) const {
    return nullptr;
}

int MenuItemAccessible::childCount() const {
    return 0;
}

int MenuItemAccessible::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QAccessibleInterface* MenuItemAccessible::childAt(int, int) const {
    return nullptr;
}

QString MenuItemAccessible::text(QAccessible::Text t) const {
    if (action == nullptr)
        return QString();
    switch (t) {
    case QAccessible::Name:
        return menuItemName(action->text());
    case QAccessible::Accelerator:
        return menuItemKey(action->text());
    default:
        return QString();
    }
}

// Name and key are derived from the action's text, so setting them is ignored.
void MenuItemAccessible::setText(QAccessible::Text, const QString&) {}

QRect MenuItemAccessible::rect() const {
    QMenu* m = menu();
    if (m == nullptr)
        return QRect();
    // actionGeometry is relative to the menu; the top-left corner is mapped to screen coordinates
    // and the size is kept.
    const QRect inMenu = m->actionGeometry(action);
    return QRect(m->mapToGlobal(inMenu.topLeft()), inMenu.size());
}

QAccessible::Role MenuItemAccessible::role() const {
    return action != nullptr && action->isSeparator() ? QAccessible::Separator
                                                      : QAccessible::MenuItem;
}

QAccessible::State MenuItemAccessible::state() const {
    QAccessible::State s;
    QMenu* m = menu();
    if (m == nullptr || action == nullptr) {
        s.invalid = true;
        return s;
    }
    s.invisible = !m->isVisible() || !action->isVisible();
    s.offscreen = s.invisible;
    s.disabled = !action->isEnabled();
    s.focusable = !action->isSeparator();
    // The menu's highlighted action counts as focused, and selected mirrors that.
    s.focused = m->activeAction() == action;
    s.selectable = s.focusable;
    s.selected = s.focused;
    s.checkable = action->isCheckable();
    s.checked = action->isChecked();
    return s;
}

// Only the action interface is exposed, and it is served by this same object.
void* MenuItemAccessible::interface_cast(QAccessible::InterfaceType t) {
    return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                             : nullptr;
}

QStringList MenuItemAccessible::actionNames() const {
    // Separators and disabled items list no actions, so a reader cannot press them.
    if (action == nullptr || action->isSeparator() || !action->isEnabled())
        return {};
    return {pressAction()};
}

void MenuItemAccessible::doAction(const QString& actionName) {
    // As a click on the item: the menu takes it as the choice.
    if (actionName == pressAction() && action != nullptr && action->isEnabled())
        action->trigger();
}

QStringList MenuItemAccessible::keyBindingsForAction(const QString& actionName) const {
    const QString key = action != nullptr ? menuItemKey(action->text()) : QString();
    // The key is reported only for the press action, and only when the text has a tab.
    if (actionName != pressAction() || key.isEmpty())
        return {};
    return {key};
}

} // namespace platform

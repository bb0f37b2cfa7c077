#pragma once

// What a screen reader learns of an item of the player's menus. The item's text carries the
// key that does the same after a tab ("Pause\tSpace"), which the menu draws beside the name:
// the reader hears the name alone, and the key as the item's key binding.

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QPointer>

class QAction;
class QMenu;

namespace platform {

class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    explicit MenuItemAccessible(QAction* action);

    // Marks an item of a menu the player built, so that its interface is this one.
    static void describe(QAction* action);
    // The interface for a marked item; null for any other object.
    static QAccessibleInterface* create(const QString& className, QObject* object);

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString& actionName) const override;

private:
    QMenu* menu() const;

    QPointer<QAction> action;
};

// The command's name without its key, its '&' marks and the isolates that set a name from a
// file apart for drawing: "E&xit" reads "Exit", "Pause\tSpace" reads "Pause".
QString menuItemName(const QString& text);
// The key after the tab, as the menu shows it; empty when there is none.
QString menuItemKey(const QString& text);

} // namespace platform

#pragma once

// Menus: items with a command id and a text, possibly leading to a popup of their own.
// A popup is shown at a point and hands back the chosen command.

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QWidget;

namespace platform {

class Menu {
public:
    struct Item {
        int id = 0;   // 0 for a separator or a popup
        QString text; // a tab separates the shortcut text, '&' marks the access letter
        bool grayed = false;
        std::unique_ptr<Menu> popup;
        bool checkable = false; // one of a set of choices, of which one may be checked
        bool checked = false;

        bool separator() const { return id == 0 && popup == nullptr; }
    };

    void appendItem(int id, const QString& text);
    // Appends a choice that shows whether it is the current one.
    void appendCheckItem(int id, const QString& text, bool checked);
    void appendSeparator();
    // Appends a popup item and returns the popup to fill; a greyed one cannot be opened.
    Menu* appendPopup(const QString& text, bool grayed = false);

    // Moves the items of another menu in before the item at the position; past the last
    // item, after it.
    void insertItems(int position, Menu&& from);

    // The popup of the item at the position, or null.
    Menu* subMenu(int position) const;
    // The position of the item with the command id in this menu, not below it; -1 when none.
    int position(int id) const;
    // The item with the command id, in this menu or any popup below it; null when none.
    Item* findItem(int id);
    const Item* findItem(int id) const;
    // Removes the item with the command id; false when there is none.
    bool removeItem(int id);
    // Greys or enables the item with the command id; false when there is none.
    bool enableItem(int id, bool enabled);

    const std::vector<Item>& items() const { return entries; }

private:
    std::vector<Item> entries;
};

// Shows the popup at pos (screen coordinates) over owner and waits for the user; returns
// the chosen command id, or 0 when the menu was closed without a choice.
int trackPopupMenu(const Menu& menu, QPoint pos, QWidget* owner);
// Tests choose from the menu through this hook instead of a user; null restores the real one.
void setTrackPopupMenuHook(std::function<int(const Menu&, QPoint)> hook);

} // namespace platform

/*
 * Holds a tree of menu items in plain data and edits it by command id; trackPopupMenu copies the
 * tree into a QMenu only when it is shown, runs it modally and hands back the chosen item's id.
 * Each Item owns its popup through a unique_ptr, so a submenu moves with its item. Grey and check
 * states are read at show time, so changes apply to the next popup shown. When a test hook is set,
 * it answers in place of the QMenu.
 */
#include "platform/Menu.h"

#include "platform/MenuItemAccessible.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <algorithm>
#include <iterator>

namespace platform {
namespace {

// Empty until setTrackPopupMenuHook stores one; an empty hook means a real QMenu is shown.
std::function<int(const Menu&, QPoint)>& trackHook() {
    static std::function<int(const Menu&, QPoint)> hook;
    return hook;
}

// Walks the tree recursively, putting each command id into its action's data so the choice can be
// read back as a number.
void fill(QMenu& target, const Menu& menu) {
    for (const Menu::Item& item : menu.items()) {
        if (item.separator()) {
            target.addSeparator();
        } else if (item.popup != nullptr) {
            QMenu* sub = target.addMenu(item.text);
            sub->setEnabled(!item.grayed);
            fill(*sub, *item.popup);
        } else {
            // QMenu reads the tab and the '&' the same way.
            QAction* action = target.addAction(item.text);
            action->setData(item.id);
            action->setEnabled(!item.grayed);
            action->setCheckable(item.checkable);
            action->setChecked(item.checked);
            // Marks the action so that MenuItemAccessible::create gives it the reader interface.
            MenuItemAccessible::describe(action);
        }
    }
}

} // namespace

void Menu::appendItem(int id, const QString& text) {
    entries.push_back(Item{id, text, false, nullptr});
}

void Menu::appendCheckItem(int id, const QString& text, bool checked) {
    entries.push_back(Item{id, text, false, nullptr, true, checked});
}

void Menu::appendSeparator() {
    // A default Item has id 0 and no popup, which is what separator() tests.
    entries.push_back(Item{});
}

Menu* Menu::appendPopup(const QString& text, bool grayed) {
    // The returned pointer stays valid when entries grows later, because the vector moves the
    // unique_ptr, not the Menu it owns.
    entries.push_back(Item{0, text, grayed, std::make_unique<Menu>()});
    return entries.back().popup.get();
}

void Menu::insertItems(int position, Menu&& from) {
    // Out-of-range positions are clamped: -3 inserts at the front, and 10 on a four-item menu
    // appends.
    const auto at = entries.begin() + std::clamp<std::ptrdiff_t>(position, 0, std::ssize(entries));
    entries.insert(at, std::make_move_iterator(from.entries.begin()),
                   std::make_move_iterator(from.entries.end()));
    // Leaves from empty rather than holding moved-from items.
    from.entries.clear();
}

int Menu::position(int id) const {
    // Id 0 belongs to every separator and popup, so it would match the first of them.
    if (id == 0)
        return -1;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [id](const Item& item) { return item.id == id; });
    return it != entries.end() ? int(it - entries.begin()) : -1;
}

Menu* Menu::subMenu(int position) const {
    if (position < 0 || position >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<std::size_t>(position)].popup.get();
}

Menu::Item* Menu::findItem(int id) {
    return const_cast<Item*>(std::as_const(*this).findItem(id));
}

// Depth-first: each popup is searched before the items that follow it, so the first match in that
// order wins.
const Menu::Item* Menu::findItem(int id) const {
    if (id == 0)
        return nullptr;
    for (const Item& item : entries) {
        if (item.id == id)
            return &item;
        if (item.popup != nullptr)
            if (const Item* found = item.popup->findItem(id))
                return found;
    }
    return nullptr;
}

// This menu's own items are searched before any popup, and only the first match is removed.
bool Menu::removeItem(int id) {
    if (id == 0)
        return false;
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [id](const Item& item) { return item.id == id; });
    if (it != entries.end()) {
        entries.erase(it);
        return true;
    }
    for (Item& item : entries)
        if (item.popup != nullptr && item.popup->removeItem(id))
            return true;
    return false;
}

bool Menu::enableItem(int id, bool enabled) {
    Item* item = findItem(id);
    if (item == nullptr)
        return false;
    // The change takes effect the next time the menu is filled, not on a popup already showing.
    item->grayed = !enabled;
    return true;
}

int trackPopupMenu(const Menu& menu, QPoint pos, QWidget* owner) {
    if (trackHook())
        return trackHook()(menu, pos);
    QMenu popup(owner);
    fill(popup, menu);
    // An item a screen reader presses is triggered without the menu closing by itself.
    int triggered = 0;
    QObject::connect(&popup, &QMenu::triggered, &popup, [&](const QAction* action) {
        triggered = action->data().toInt();
        popup.close();
    });
    const QAction* chosen = popup.exec(pos);
    // A normal click returns its action from exec; a reader's press closes the menu by hand, so
    // exec returns null and the id comes from triggered, which stays 0 if nothing was chosen.
    return chosen != nullptr ? chosen->data().toInt() : triggered;
}

void setTrackPopupMenuHook(std::function<int(const Menu&, QPoint)> hook) {
    trackHook() = std::move(hook);
}

} // namespace platform

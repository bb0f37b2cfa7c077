/*
 * Checks that menuItemName and menuItemKey split a menu text at its tab into a name without
 * mnemonic ampersands and a key. Once accessibility is installed and each action is described, the
 * context menu's popup must expose every command as a menu item with that name and its key as a
 * key binding. Pressing an item must trigger its action, and a disabled item offers no press.
 */
#include "platform/MenuItemAccessible.h"
#include "platform/Accessibility.h"
#include "platform/Menu.h"
#include "res/Menus.h"
#include "res/resource.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

using platform::menuItemKey;
using platform::menuItemName;

// Text after the tab is the key. A single ampersand is dropped, a doubled one becomes one and a
// trailing one vanishes, and empty text gives an empty name and key.
TEST(MenuItemText, SplitsTheNameFromItsKey) {
    const struct {
        const char* text;
        const char* name;
        const char* key;
    } cases[] = {
        {"Open\tCtrl+O", "Open", "Ctrl+O"},
        {"Next\tPageDown", "Next", "PageDown"},
        {"E&xit", "Exit", ""},
        {"&About...", "About...", ""},
        {"Salt && Pepper\tF", "Salt & Pepper", "F"},
        {"Trailing&", "Trailing", ""},
        {"2. \xE2\x81\xA8Tom && Jerry\xE2\x81\xA9 (00:00:06)", "2. Tom & Jerry (00:00:06)", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(menuItemName(QString::fromUtf8(c.text)), QString::fromUtf8(c.name));
        EXPECT_EQ(menuItemKey(QString::fromUtf8(c.text)), QString::fromUtf8(c.key));
    }
}

// A reader hears every item of the context menu by its command's name, and its key as the
// item's key binding; pressing the item chooses it, as a click would.
TEST(MenuItemAccessibleTest, TheContextMenuReadsAsCommandsWithTheirKeys) {
    platform::installAccessibility();
    const std::unique_ptr<platform::Menu> menu = loadMenu(IDR_CONTEXT_MENU);
    ASSERT_NE(menu, nullptr);
    QMenu popup;
    // Only the first submenu is used, and separators are skipped so the accessible children match
    // the added actions one to one.
    for (const platform::Menu::Item& item : menu->subMenu(0)->items()) {
        if (item.separator())
            continue;
        QAction* action = popup.addAction(item.text);
        // The command id rides on the action so the triggered handler below can read it back.
        action->setData(item.id);
        platform::MenuItemAccessible::describe(action);
    }
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&popup);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->childCount(), int(popup.actions().size()));
    QStringList names, keys;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->role(), QAccessible::MenuItem);
        EXPECT_EQ(item->parent(), list);
        EXPECT_EQ(list->indexOfChild(item), i);
        names << item->text(QAccessible::Name);
        ASSERT_NE(item->actionInterface(), nullptr);
        const QStringList actions = item->actionInterface()->actionNames();
        ASSERT_EQ(actions.size(), 1);
        // Bindings are joined with commas, so an item without a key adds an empty string and keeps
        // this list in step with the names.
        keys << item->actionInterface()->keyBindingsForAction(actions.first()).join(u',');
    }
    EXPECT_EQ(names, (QStringList{"Open", "Play", "Pause", "Stop", "Previous", "Next",
                                  "Full Screen", "Leave Full Screen", "Next Frame",
                                  "Previous Frame", "Take Snapshot", "Exit"}));
    EXPECT_EQ(keys, (QStringList{"Ctrl+O", "", "Space", "", "PageUp", "PageDown", "F", "ESC", ".",
                                 ",", "S", ""}));

    // chosen stays 0 unless the press reaches the menu's triggered signal.
    int chosen = 0;
    QObject::connect(&popup, &QMenu::triggered,
                     [&](const QAction* action) { chosen = action->data().toInt(); });
    // Child 2 is Pause, in the order of the names checked above.
    QAccessibleInterface* pause = list->child(2);
    pause->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(chosen, ID_PAUSE);

    // A greyed item offers nothing to press and says it is disabled.
    popup.actions().at(3)->setEnabled(false);
    EXPECT_TRUE(list->child(3)->state().disabled);
    EXPECT_TRUE(list->child(3)->actionInterface()->actionNames().isEmpty());
}

} // namespace

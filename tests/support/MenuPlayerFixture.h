#pragma once

// The whole player with the context menu's popups read instead of shown: what the popup with
// a title lists (its items as a reader hears them), which of its items are checked, and
// whether it is greyed. The menu answers `choice` (0: nothing chosen).

#include "PlayerFixture.h"

#include "platform/AppGlobals.h"
#include "platform/Menu.h"
#include "platform/MenuItemAccessible.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "ui/PlayWnd.h"

#include <QString>
#include <QStringList>
#include <utility>

class MenuPlayerFixture : public PlayerFixture {
protected:
    explicit MenuPlayerFixture(QString title) : title(std::move(title)) {}

    void SetUp() override {
        platform::setTrackPopupMenuHook([this](const platform::Menu& menu, QPoint) {
            popupTitle.clear();
            grayed = false;
            items.clear();
            checked.clear();
            for (const platform::Menu::Item& popup : menu.items()) {
                if (popup.popup == nullptr || popup.text != title)
                    continue;
                popupTitle = popup.text;
                grayed = popup.grayed;
                for (const platform::Menu::Item& item : popup.popup->items()) {
                    items << platform::menuItemName(item.text);
                    if (item.checked)
                        checked << platform::menuItemName(item.text);
                }
            }
            return choice;
        });
        PlayerFixture::SetUp();
    }
    void TearDown() override {
        PlayerFixture::TearDown();
        platform::setTrackPopupMenuHook(nullptr);
    }
    void command(int id) {
        platform::sendMessage(mainWindow, WM_COMMAND, WPARAM((1 << 16) | id), 0);
    }
    void openMenu() {
        platform::sendMessage(PlayWnd::instance()->hwnd, WM_CONTEXTMENU, 0, 0);
        processEvents();
    }

    int choice = 0;
    QString popupTitle;
    bool grayed = false;
    QStringList items;
    QStringList checked;

private:
    QString title;
};

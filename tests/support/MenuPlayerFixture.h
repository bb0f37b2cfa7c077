#pragma once

// The whole player with the context menu's popups read instead of shown: what the popup at a
// place from the end of the menu lists, which of its items are checked, and whether it is
// greyed. The menu answers `choice` (0: nothing chosen).

#include "PlayerFixture.h"

#include "platform/AppGlobals.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "res/resource.h"
#include "ui/PlayWnd.h"

#include <QString>
#include <QStringList>

class MenuPlayerFixture : public PlayerFixture {
protected:
    // fromEnd: 1 for the menu's last popup, 2 for the one before it, ...
    explicit MenuPlayerFixture(std::size_t fromEnd) : fromEnd(fromEnd) {}

    void SetUp() override {
        platform::setTrackPopupMenuHook([this](const platform::Menu& menu, QPoint) {
            const platform::Menu::Item& popup = menu.items()[menu.items().size() - fromEnd];
            popupTitle = popup.text;
            grayed = popup.grayed;
            items.clear();
            checked.clear();
            if (popup.popup != nullptr)
                for (const platform::Menu::Item& item : popup.popup->items()) {
                    items << item.text;
                    if (item.checked)
                        checked << item.text;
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
    std::size_t fromEnd;
};

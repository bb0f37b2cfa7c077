/*
 * Describes the context, main and tray menus as constant tables of popups and items, and builds
 * any one of them into a platform::Menu on request. findMenu scans the table by resource number.
 * loadMenu creates one popup item per MenuPopup and fills it in table order, turning each id-0 row
 * into a separator. The caller owns the returned menu, and every text is converted from UTF-8
 * while it is built.
 */
#include "res/Menus.h"

#include "platform/Menu.h"
#include "res/resource.h"

namespace {

// The null text is never read, because loadMenu checks the id before it uses the text.
constexpr MenuItem separator{0, nullptr};

// The text after each tab is only a label; the keys themselves are bound by the accelerator table.
constexpr MenuItem contextPopup[] = {
    {ID_OPEN, "Open\tCtrl+O"},
    separator,
    {ID_PLAY, "Play"},
    {ID_PAUSE, "Pause\tSpace"},
    {ID_STOP, "Stop"},
    {ID_PREVIOUS, "Previous\tPageUp"},
    {ID_NEXT, "Next\tPageDown"},
    separator,
    {ID_FULLSCREEN, "Full Screen\tF"},
    {ID_LEAVE_FULLSCREEN, "Leave Full Screen\tESC"},
    separator,
    {ID_NEXT_FRAME, "Next Frame\t."},
    {ID_PREVIOUS_FRAME, "Previous Frame\t,"},
    {ID_SNAPSHOT, "Take Snapshot\tS"},
    // The video window puts the file's popups (tracks, speed, chapters) before this
    // separator: Exit ends the menu.
    separator,
    {ID_EXIT, "E&xit"},
};

constexpr MenuItem controlPopup[] = {
    {ID_MUTE, "Mute"},           {ID_BACKWARD, "Move Backward"},  {ID_FORWARD, "Move Forward"},
    {ID_VOLUME_UP, "Volume Up"}, {ID_VOLUME_DOWN, "Volume Down"},
};

constexpr MenuItem filePopup[] = {
    {ID_OPEN, "Open"},
    {ID_CLOSE, "Close"},
    separator,
    {ID_EXIT, "E&xit"},
};

constexpr MenuItem helpPopup[] = {
    {IDM_ABOUT, "&About..."},
};

constexpr MenuItem trayPopup[] = {
    {ID_EXIT, "Exit"},
};

// Each title becomes one top-level item, so a loaded context menu has two popups and the tray menu
// has one.
constexpr MenuPopup menu131[] = {{"Popup", contextPopup}, {"Control", controlPopup}};
constexpr MenuPopup menu109[] = {{"&File", filePopup}, {"&Help", helpPopup}};
constexpr MenuPopup menu4[] = {{"Tray", trayPopup}};

constexpr MenuResource menus[] = {
    {IDR_CONTEXT_MENU, menu131},
    {IDR_MAIN_MENU, menu109},
    {IDR_TRAY_MENU, menu4},
};

} // namespace

// Linear scan in which the first match wins; the returned pointer points into static storage.
const MenuResource* findMenu(int id) {
    for (const MenuResource& menu : menus)
        if (menu.id == id)
            return &menu;
    return nullptr;
}

std::unique_ptr<platform::Menu> loadMenu(int id) {
    const MenuResource* resource = findMenu(id);
    if (resource == nullptr)
        return nullptr;
    auto menu = std::make_unique<platform::Menu>();
    for (const MenuPopup& popup : resource->popups) {
        platform::Menu* target = menu->appendPopup(QString::fromUtf8(popup.title));
        for (const MenuItem& item : popup.items) {
            // Id 0 marks a separator, so no real command may use 0.
            if (item.id == 0)
                target->appendSeparator();
            else
                target->appendItem(item.id, QString::fromUtf8(item.text));
        }
    }
    return menu;
}

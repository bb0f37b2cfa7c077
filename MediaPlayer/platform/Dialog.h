#pragma once

// Dialogs built from templates: a table of controls that keeps their ids, texts, positions
// in dialog units and z-order, driven by a dialog procedure.

#include "platform/messages.h"

#include "platform/Window.h"

#include <QRect>
#include <QString>
#include <QWidget>
#include <span>

class QPainter;

namespace platform {

enum class ControlKind {
    IconStatic,
    Text,
    PushButton,
    DefPushButton,
    // Visible, drawn by the dialog's procedure through WM_DRAWITEM (BS_OWNERDRAW).
    OwnerDrawButton,
    // Hidden for good: only a rectangle that the dialog places and reads (SS_BLACKFRAME).
    HiddenFrame,
};

struct DialogControl {
    int id;
    ControlKind kind;
    const char* text; // UTF-8
    int x, y, cx, cy; // dialog units
};

struct DialogTemplate {
    int id;
    const char* caption; // UTF-8
    int cx, cy;          // dialog units
    std::span<const DialogControl> controls;
};

// Returns TRUE (1) for what it handles, FALSE (0) otherwise.
using DialogProc = std::intptr_t (*)(QWidget* dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Shows the dialog modally over owner and returns the value given to endDialog.
std::intptr_t dialogBox(const DialogTemplate& templ, QWidget* owner, DialogProc proc);
// Creates a hidden child dialog of parent whose messages go to proc, and sends it
// WM_INITDIALOG. Mouse presses, moves and releases on the dialog itself reach proc as
// WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP; its buttons report clicks as WM_COMMAND.
ProcWindow* createDialog(const DialogTemplate& templ, QWidget* parent, WindowProc proc);

// What WM_DRAWITEM hands to the procedure (lParam points to it) for an owner-drawn button.
inline constexpr UINT ODT_BUTTON = 4;
inline constexpr UINT ODA_DRAWENTIRE = 1;
inline constexpr UINT ODA_SELECT = 2;
inline constexpr UINT ODS_SELECTED = 1;
struct DrawItem {
    UINT ctlType;
    int ctlId;
    UINT itemAction;
    UINT itemState;
    QWidget* item;
    QPainter* painter; // the button's own painter, in the button's coordinates
    QRect rcItem;
};

void endDialog(QWidget* dialog, std::intptr_t result);
// The control with the id, or null.
QWidget* getDlgItem(QWidget* dialog, int id);
// Sets the text of a text control or the caption of a window.
void setWindowText(QWidget* window, const QString& text);

} // namespace platform

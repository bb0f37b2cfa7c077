/*
 * Shows the modal About box over the main window and answers its messages. On opening, the label
 * gets the product's name and short version. OK or Cancel ends the dialog with that button's id as
 * its result.
 */
#include "app/AboutBox.h"

#include "platform/AppGlobals.h"
#include "platform/Dialog.h"
#include "platform/Window.h"
#include "res/Dialogs.h"
#include "res/Product.h"
#include "res/resource.h"

void showAboutBox() {
    platform::dialogBox(aboutTemplate(), mainWindow, aboutDlgProc);
}

std::intptr_t aboutDlgProc(QWidget* dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG: {
        const QString text = QString::fromUtf16(product::displayName) +
                             QStringLiteral(", Version ") +
                             QString::fromUtf16(product::shortVersion);
        QWidget* label = platform::getDlgItem(dialog, IDC_ABOUT_TEXT);
        // A dialog without the label still opens; only its text is left unset.
        if (platform::isWindow(label))
            platform::setWindowText(label, text);
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            platform::endDialog(dialog, LOWORD(wParam));
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

/*
 * Passes the controller's refreshes on to the play bar, skipping them while there is no bar; a
 * buttons refresh also renews the window caption.
 */
#include "app/CaptionedControls.h"

#include "app/MainWindow.h"
#include "platform/AppGlobals.h"
#include "ui/PlayBar.h"

void CaptionedControls::updateButtons() {
    if (playBar != nullptr)
        playBar->updateButtons();
    updateTitle();
}

void CaptionedControls::updateTime() {
    if (playBar != nullptr)
        playBar->updateTime();
}

void CaptionedControls::updateVolume() {
    if (playBar != nullptr)
        playBar->updateVolume();
}

void CaptionedControls::resetTime() {
    if (playBar != nullptr)
        playBar->resetTime();
}

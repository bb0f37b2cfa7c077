/*
 * Defines the process-wide player state declared in AppGlobals.h; each pointer starts null, each
 * flag false, until startup sets them.
 */
#include "platform/AppGlobals.h"

#include "platform/WindowPlacement.h"

QWidget* mainWindow = nullptr;
PlayLogic* playLogic = nullptr;
PlayWnd* playWnd = nullptr;
PlayBar* playBar = nullptr;
int timerId = 0;
platform::WINDOWPLACEMENT mainPlacement;
bool placementValid = false;
bool fullScreen = false;
bool layoutEnabled = false;
MediaPlayerApp* theApp = nullptr;

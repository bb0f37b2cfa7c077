#pragma once

// The main window's layout and its full-screen mode.

#include "app/LayoutPlan.h"

void layoutWindows();
void enterFullScreen();
void leaveFullScreen();
// Starts the next layout as the first one again (a new main window).
void resetLayout();
// Remembers the window's placement while it is windowed and start-up is over.
void capturePlacement();

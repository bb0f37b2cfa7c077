#pragma once

// The main window's layout and its full-screen mode.

#include "app/LayoutPlan.h"

void layoutWindows();
void enterFullScreen();
void leaveFullScreen();
// Takes the mode from the window's real state when they differ; true when it changed.
bool followWindowState();
// Remembers the window's windowed placement, to come back to and to save at exit.
void capturePlacement();
// Starts the next layout as the first one again (a new main window).
void resetLayout();

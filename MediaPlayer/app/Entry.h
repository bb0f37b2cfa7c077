#pragma once

// The program's entry operation and the start-up and shutdown steps around the loop.
int wWinMain(int argc, char* argv[]);
bool initMainWindow();
bool createChildWindows();
// Dropped files and the keyboard accelerators reach the main window from here on.
void acceptUserInput();
void exitApp();

#pragma once

// Process-wide state of the player. Everything here is touched on the GUI thread only.

class QWidget;
class PlayLogic;
class PlayWnd;
class PlayBar;
class MediaPlayerApp;
namespace platform {
struct WINDOWPLACEMENT;
}

extern QWidget* mainWindow;
extern PlayLogic* playLogic;
extern PlayWnd* playWnd;
extern PlayBar* playBar;
extern int timerId;
// The main window's remembered placement; valid once loaded or captured.
extern platform::WINDOWPLACEMENT mainPlacement;
extern bool placementValid;
extern bool fullScreen;
extern bool layoutEnabled;
extern MediaPlayerApp* theApp;

inline constexpr int mainTimerPeriodMs = 260;

#pragma once

#include "platform/messages.h"

#include <QString>
#include <cstdint>
#include <functional>

// Requests from outside the window (the session bus) reach the main window as a posted
// message, as commands from keys do, and run there on the GUI thread.
inline constexpr UINT WM_APP_REMOTE = WM_APP + 510;

// wParam of WM_APP_REMOTE; lParam carries the value, in milliseconds for times.
enum class RemoteAction : WPARAM {
    play = 1,  // play unless already playing
    seekBy,    // move by a signed offset
    setVolume, // 0 to 100
    openFile,  // the oldest path given to postRemoteOpen
    raise,     // bring the main window to the front
    call,      // the oldest function given to postRemoteCall
    // move to a position in µs, as the bus gives it; one past the end of the file is
    // ignored, also when the file still starts and its end is known only once it plays
    setPosition,
};

// Posts a command id to the main window, as an accelerator would.
void postCommand(int id);
void postRemote(RemoteAction action, std::int64_t value = 0);
// Queues the path for the main window; false when there is no window or too many opens
// already wait for it.
bool postRemoteOpen(const QString& path);
inline constexpr int maxPendingOpens = 16;
// Queues a function to run on the main window's turn, after every request posted before it
// (a check that must see the file an earlier open brings); false as postRemoteOpen.
bool postRemoteCall(std::function<void()> call);

// The main window's handling of WM_APP_REMOTE.
LRESULT onRemoteMessage(WPARAM wParam, LPARAM lParam);

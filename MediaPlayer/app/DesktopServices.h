#pragma once

// The player's part in the desktop session, over the session bus: the media player
// service other programs control it through, and the screen saver hold while video
// plays. Without a session bus all of this does nothing, silently.

// At the end of start-up.
void startDesktopServices();
// After each timer tick and each request from the bus: tells the bus what changed and
// holds or lets go of the screen saver.
void refreshDesktopServices();
// In teardown: lets go of the screen saver and leaves the bus.
void stopDesktopServices();

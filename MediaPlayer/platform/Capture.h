#pragma once

// Which window holds the mouse: the one that took it on a press keeps receiving the moves
// and the release wherever the pointer goes, until it lets go.

class QWidget;

namespace platform {

void setCapture(QWidget* window);
// The window holding the capture, or null.
QWidget* getCapture();
void releaseCapture();

} // namespace platform

#pragma once

class QWidget;

namespace platform {

// Brings the window above the others and gives it the focus; a minimised window is restored
// first, or it would stay out of sight.
void bringToFront(QWidget* window);

} // namespace platform

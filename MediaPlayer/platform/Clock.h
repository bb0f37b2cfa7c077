#pragma once

// The system tick count, the mouse cursor's position and its visibility. Tests replace the
// tick and cursor sources to play time and mouse moves through.

#include <QPoint>
#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds from a monotonic clock, in 32 bits: it wraps after about 49.7 days, so
// only unsigned differences between two readings mean anything.
std::uint32_t tickCount();
// The cursor's position in screen coordinates.
QPoint cursorPos();

// Null restores the real sources.
void setTickSource(std::function<std::uint32_t()> source);
void setCursorSource(std::function<QPoint()> source);

// Moves the cursor's display counter one up (show) or down (hide) and returns the new
// count; the cursor is hidden over the program's windows while the count is below 0.
int showCursor(bool show);
// The display counter as it stands.
int cursorDisplayCount();

} // namespace platform

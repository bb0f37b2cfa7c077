#pragma once

// The tick count and the cursor position, the two inputs of the idle watches. Tests put
// sources of their own in their place.

#include <QPoint>
#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds on a monotonic clock, 32 bits wide: it wraps after about 49.7 days.
std::uint32_t tickCount();
// The mouse cursor's position on the screen.
QPoint cursorPos();

// Null restores the real source.
void setTickSource(std::function<std::uint32_t()> source);
void setCursorSource(std::function<QPoint()> source);

} // namespace platform

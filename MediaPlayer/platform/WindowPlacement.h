#pragma once

// A top-level window's placement: its normal (restored) outer rectangle and whether it is
// shown normal, minimised or maximised. Stored as 44 bytes, every field 32-bit little-endian.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <cstdint>
#include <optional>

class QWidget;

namespace platform {

struct POINT {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct RECT {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0; // exclusive
    std::int32_t bottom = 0;
};

inline constexpr std::uint32_t SW_SHOWNORMAL = 1;
inline constexpr std::uint32_t SW_SHOWMINIMIZED = 2;
inline constexpr std::uint32_t SW_SHOWMAXIMIZED = 3;

inline constexpr std::uint32_t WPF_SETMINPOSITION = 1;
inline constexpr std::uint32_t WPF_RESTORETOMAXIMIZED = 2;

struct WINDOWPLACEMENT {
    static constexpr std::uint32_t storedSize = 44;

    std::uint32_t length = 0;
    std::uint32_t flags = 0;
    std::uint32_t showCmd = 0;
    POINT ptMinPosition;
    POINT ptMaxPosition;
    RECT rcNormalPosition;

    QByteArray toBytes() const;
    // Only exactly 44 bytes whose length field says 44 make a placement.
    static std::optional<WINDOWPLACEMENT> fromBytes(const QByteArray& bytes);

    bool operator==(const WINDOWPLACEMENT& other) const { return toBytes() == other.toBytes(); }
};

QRect toQRect(const RECT& rect);
RECT fromQRect(const QRect& rect);

// Fills the placement from a top-level window; false for no window.
bool getWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement);
// Gives the window the normal rectangle, then the shown state. A rectangle that no screen
// shows any more is moved onto the primary screen first. A window that is not visible yet
// is not minimised (it starts in the state it would be restored to). False when the
// placement is not one (length other than 44) or there is no window.
bool setWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement);

// The outer rectangle, moved onto the primary work area (keeping its size as far as it
// fits) when it meets none of the work areas.
QRect fitOnScreens(const QRect& outer, const QList<QRect>& workAreas, const QRect& primary);
// The same against the screens there are now.
QRect fitOnScreens(const QRect& outer);

} // namespace platform

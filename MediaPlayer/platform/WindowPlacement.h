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

// A stored rectangle as Qt's; coordinates beyond what Qt's rectangle holds are cut to its
// limits rather than wrapped.
QRect toQRect(const RECT& rect);
RECT fromQRect(const QRect& rect);

// Fills the placement from a top-level window; false for no window.
bool getWindowPlacement(QWidget* window, WINDOWPLACEMENT* placement);
// Gives the window the normal rectangle, then the shown state. A rectangle the screens do
// not show whole is first fitted onto them (fitOnScreens). A window that is not visible yet
// is not minimised (it starts in the state it would be restored to). False when the
// placement is not one (length other than 44) or there is no window.
bool setWindowPlacement(QWidget* window, const WINDOWPLACEMENT& placement);

// The outer rectangle as it stands when the work areas together show all of it. Otherwise
// it is shrunk to the work area it mostly lies on (the primary one when it lies on none, or
// the first with an area when the primary one has none)
// and moved inside that area. An empty or inverted rectangle gives an invalid one. Any
// 32-bit values are taken without overflow: a damaged placement is just data.
QRect fitOnScreens(const RECT& outer, const QList<QRect>& workAreas, const QRect& primary);
// The same against the screens there are now.
QRect fitOnScreens(const RECT& outer);
// Once the window manager has framed the window (in its normal state), moves and shrinks it
// so that the frame lies on the screens as fitOnScreens says. Once only.
void fitOnScreensOnceFramed(QWidget* window);

} // namespace platform

#pragma once

// Named window classes: what a window of the class looks like before it is told anything.
// The system's static text class is always there; others exist once registered.

#include <QString>
#include <Qt>
#include <optional>

namespace platform {

struct WindowClass {
    QString name;
    // The cursor shown over windows of the class.
    Qt::CursorShape cursor = Qt::ArrowCursor;
};

// The system's static text class.
inline constexpr const char* staticClassName = "STATIC";

// The class with the name (letter case ignored), or none.
std::optional<WindowClass> classInfo(const QString& name);
// False when a class of that name exists already.
bool registerClass(const WindowClass& windowClass);
// False when no class of that name was registered.
bool unregisterClass(const QString& name);

} // namespace platform

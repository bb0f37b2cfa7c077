/*
 * Keeps a process-wide list of registered window classes, matched by name with letter case
 * ignored, next to the built-in static class that classInfo answers for without it being in the
 * list. registerClass turns away empty names and any name classInfo already knows, so the static
 * class cannot be taken and no name appears twice; unregisterClass only removes registered
 * classes.
 */
#include "platform/WindowClass.h"

#include <algorithm>
#include <vector>

namespace platform {
namespace {

std::vector<WindowClass>& registered() {
    static std::vector<WindowClass> classes;
    return classes;
}

auto findRegistered(const QString& name) {
    auto& classes = registered();
    return std::find_if(classes.begin(), classes.end(), [&](const WindowClass& c) {
        // Case-insensitive compare, so "Video" and "VIDEO" name the same class.
        return c.name.compare(name, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

std::optional<WindowClass> classInfo(const QString& name) {
    if (name.compare(QLatin1String(staticClassName), Qt::CaseInsensitive) == 0)
        return WindowClass{QString::fromLatin1(staticClassName), Qt::ArrowCursor};
    const auto it = findRegistered(name);
    if (it == registered().end())
        return std::nullopt;
    return *it;
}

bool registerClass(const WindowClass& windowClass) {
    if (windowClass.name.isEmpty() || classInfo(windowClass.name).has_value())
        return false;
    registered().push_back(windowClass);
    return true;
}

bool unregisterClass(const QString& name) {
    const auto it = findRegistered(name);
    if (it == registered().end())
        return false;
    registered().erase(it);
    return true;
}

} // namespace platform

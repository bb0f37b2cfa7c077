#pragma once

#include <QString>
#include <functional>

namespace platform {

// Hands a web address to the desktop's browser, with no shell in between; false when the
// desktop could not take it.
bool openUrl(const QString& address);
// Tests watch the addresses through this hook; null restores the desktop's opener.
void setOpenUrlHook(std::function<bool(const QString&)> hook);

} // namespace platform

#pragma once

#include <QByteArray>
#include <QIcon>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// The icon group with the name, holding every size the resources carry; a null icon when
// there is none.
QIcon loadIcon(const QString& name);

// The bytes of the PNG resource with the name ("IDB_PLAY", or "142" for a numbered one);
// none when the executable carries no such resource.
std::optional<QByteArray> findPngResource(const QString& name);
// Tests take resources away or damage them through this hook; null restores the real ones.
void setPngResourceHook(std::function<std::optional<QByteArray>(const QString& name)> hook);

} // namespace platform

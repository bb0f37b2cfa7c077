/*
 * Loads icons and PNG images from the Qt resources compiled into the program. Both loaders
 * register those resources on first use, and a settable hook can take the place of the PNG lookup.
 */
#include "platform/Resources.h"

#include <QFile>

// The resources live in a static library, so they must be registered by hand.
static void initResources() {
    Q_INIT_RESOURCE(resources);
}

namespace platform {

namespace {

void registerOnce() {
    // A function-local static is initialised exactly once, even with concurrent callers, so
    // registration runs on the first call only.
    static const bool registered = (initResources(), true);
    Q_UNUSED(registered);
}

} // namespace

QIcon loadIcon(const QString& name) {
    registerOnce();
    static constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256};
    QIcon icon;
    for (int size : sizes) {
        // For "play" this checks :/icons/play_16.png up to play_256.png; sizes without a file are
        // skipped, so with none the icon stays null.
        const QString file = QStringLiteral(":/icons/%1_%2.png").arg(name).arg(size);
        if (QFile::exists(file))
            icon.addFile(file, QSize(size, size));
    }
    return icon;
}

} // namespace platform

namespace platform {

namespace {

std::function<std::optional<QByteArray>(const QString&)>& pngHook() {
    static std::function<std::optional<QByteArray>(const QString&)> hook;
    return hook;
}

} // namespace

void setPngResourceHook(std::function<std::optional<QByteArray>(const QString& name)> hook) {
    pngHook() = std::move(hook);
}

std::optional<QByteArray> findPngResource(const QString& name) {
    // A hook answers every name, and the real resources are then neither registered nor read.
    if (pngHook())
        return pngHook()(name);
    registerOnce();
    QFile file(QStringLiteral(":/png/%1.png").arg(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace platform

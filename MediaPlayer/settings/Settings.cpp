/*
 * Loads and saves the main window's placement as a 44-byte binary value under a per-maker,
 * per-product registry key. loadSettings reads the value into a fixed buffer and decodes it with
 * WINDOWPLACEMENT::fromBytes. It sets the globals mainPlacement and placementValid only when the
 * normal rectangle has area. saveSettings writes mainPlacement back only when placementValid is
 * set. Each call opens the key, or creates it when missing.
 */
#include "settings/Settings.h"

#include "platform/AppGlobals.h"
#include "platform/Registry.h"
#include "platform/WindowPlacement.h"
#include "res/Product.h"

#include <cstring>
#include <optional>

namespace {

const QString placementValue = QStringLiteral("MAIN_WP");

QString settingsKey() {
    return QStringLiteral("Software\\%1\\%2")
        .arg(QString::fromUtf16(product::makerName), QString::fromUtf16(product::productId));
}

// Creating the key when opening fails lets the first run save a placement.
std::optional<platform::RegistryKey> openSettingsKey() {
    if (auto key = platform::RegistryKey::open(settingsKey()))
        return key;
    return platform::RegistryKey::create(settingsKey());
}

// A placement whose normal rectangle has no area would give the window no size at all.
bool usable(const platform::WINDOWPLACEMENT& p) {
    // Example: left 100 with right 100 gives no width, so that placement is rejected.
    const platform::RECT& r = p.rcNormalPosition;
    return r.right > r.left && r.bottom > r.top;
}

} // namespace

// Returns 0 for a null key, a missing or non-binary value, or one over 44 bytes; any bytes past
// what was read stay as the caller left them.
std::uint32_t readPlacementValue(const platform::RegistryKey* key,
                                 std::array<std::byte, placementValueSize>& buffer) {
    if (key == nullptr)
        return 0;
    const auto info = key->query(placementValue);
    if (!info || info->type != platform::REG_BINARY || info->size > buffer.size())
        return 0;
    // The value may have changed since the query; what is read is checked again.
    const auto value = key->read(placementValue);
    if (!value || value->type != platform::REG_BINARY ||
        value->data.size() > qsizetype(buffer.size()))
        return 0;
    // The check above guarantees the copy fits in the buffer.
    std::memcpy(buffer.data(), value->data.constData(), size_t(value->data.size()));
    return std::uint32_t(value->data.size());
}

bool loadSettings() {
    const auto key = openSettingsKey();
    if (!key)
        return false;
    std::array<std::byte, placementValueSize> buffer{};
    // Only a value of exactly 44 bytes is decoded; a shorter one is ignored, and the key still
    // counts as loaded.
    if (readPlacementValue(&*key, buffer) == placementValueSize) {
        const auto placement = platform::WINDOWPLACEMENT::fromBytes(
            QByteArray(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size())));
        if (placement && usable(*placement)) {
            mainPlacement = *placement;
            placementValid = true;
        }
    }
    return true;
}

bool saveSettings() {
    const auto key = openSettingsKey();
    if (!key)
        return false;
    // A failed write is not reported, because the result only says whether the key opened.
    if (placementValid)
        key->write(placementValue, platform::REG_BINARY, mainPlacement.toBytes());
    return true;
}

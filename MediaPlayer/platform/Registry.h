#pragma once

// The current user's registry: keys holding typed values, kept in one database file that
// only the user can read. Key and value names are compared without letter case. Every call
// is one transaction, so several copies of the player may read and write at the same time.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace platform {

inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

struct RegistryValueInfo {
    std::uint32_t type = 0;
    std::uint32_t size = 0;
};

struct RegistryValue {
    std::uint32_t type = 0;
    QByteArray data;
};

// An open key of the current user's registry. Sub keys are written with backslashes
// ("Software\Maker\Product"); empty components are ignored.
class RegistryKey {
public:
    // The key if it exists.
    static std::optional<RegistryKey> open(const QString& subKey);
    // The key, created with its parents when missing.
    static std::optional<RegistryKey> create(const QString& subKey);

    QString path() const { return name; }

    // Type and size of a value, without its data.
    std::optional<RegistryValueInfo> query(const QString& valueName) const;
    // Type and data of a value, read in one go.
    std::optional<RegistryValue> read(const QString& valueName) const;
    // Creates or replaces a value.
    bool write(const QString& valueName, std::uint32_t type, const QByteArray& data) const;

private:
    explicit RegistryKey(QString path) : name(std::move(path)) {}
    QString name;
};

// The database file in use: $XDG_CONFIG_HOME (default ~/.config)/corvilo/registry.db.
QString registryPath();
// Tests point the registry at a file of their own; an empty path restores the default.
void setRegistryPath(const QString& path);

} // namespace platform

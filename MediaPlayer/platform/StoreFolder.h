#pragma once

// The settings store's folder, held open while the store is used. The folder and the files in
// it are made, checked, tightened and renamed through that one descriptor, never through a
// symbolic link: the folder above it (the config home) may be a link, the folder and the
// files may not. So no mode is changed and nothing is written anywhere but in the folder.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform {

// Why the store is not used: which path, and what is wrong with it ("is a symbolic link").
struct StoreRefusal {
    QString path;
    QString reason;
};

// A file as the kernel knows it, whatever its name.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId&) const = default;
};

class StoreFolder {
public:
    // Opens the folder of `file`, made (0700) when missing and closed to others.
    explicit StoreFolder(const QString& file);
    ~StoreFolder();
    StoreFolder(const StoreFolder&) = delete;
    StoreFolder& operator=(const StoreFolder&) = delete;

    // Set when the folder or a file in it is one the store must not use.
    const std::optional<StoreRefusal>& refusal() const { return refused; }

    // Makes the file (0600) when missing and closes it to others; its identity when it is a
    // regular file of this user with no other name.
    std::optional<FileId> prepareFile();
    // Whether the file's name in the folder still stands for `id`.
    bool stillNames(FileId id) const;
    // The file's name reached through the held folder (/proc/self/fd/N/name), for a library
    // that opens by name: the kernel resolves it to this folder, not to its path.
    QByteArray heldPath() const;
    // Keeps the damaged file `id` (and any journal) under a free name beside it. True when it
    // is out of the way, also when another copy has already replaced it.
    bool moveAside(FileId damaged);

private:
    void refuse(const QString& path, const char* reason);
    QByteArray freeAsideName() const;

    int folderFd = -1;
    QString folderPath;
    QString filePath;
    QByteArray name;
    std::optional<StoreRefusal> refused;
};

// Tests change the folder through this hook at the moment between the file's check and its
// opening, to see that what they put there is not followed; null removes it.
void setStoreFileCheckedHook(std::function<void()> hook);

} // namespace platform

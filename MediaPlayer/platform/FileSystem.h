#pragma once

// Paths here are text made by platform/PathBytes.h, so any name the system holds works.

#include <QString>
#include <vector>

namespace platform {

// True when the path names a regular file that can be opened for reading. The open never
// blocks, so a FIFO or device given in place of a file cannot hang the player.
bool isReadableFile(const QString& path);

struct FolderItem {
    QString name;
    bool isDirectory = false;
};

// Every entry of the folder ("." and ".." included, as the system reports them), with its
// directory flag. A folder that cannot be listed gives an empty list.
std::vector<FolderItem> listFolder(const QString& folder);

// The path as seen from the working folder: a relative path gets the working folder in
// front of it; an absolute or empty one comes back as it is.
QString absolutePath(const QString& path);

} // namespace platform

#pragma once

// Where pictures taken from a video go, and how one is written there without ever replacing
// a file. Paths here are text made by platform/PathBytes.h, so any name the system holds works.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace platform {

// The pictures folder a user-dirs.dirs file names, read as the shell that sources it would:
// the last XDG_PICTURES_DIR line, quoted or not, with backslash escapes and a leading $HOME
// (or ${HOME}) taken from home. nullopt when the file names none, or one that is not absolute.
std::optional<QByteArray> picturesDirFrom(QByteArrayView userDirs, QByteArrayView home);

// The user's pictures folder: XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs (the
// config home being ~/.config when unset), else ~/Pictures. A folder that is the home itself
// is how user-dirs.dirs says there is none: ~/Pictures then too.
QString picturesFolder();

// The longest name, in bytes, the file system of an existing folder takes; otherwise when it
// does not say.
int longestName(const QString& folder, int otherwise);

// How a saved picture came out: the name it got, or why it could not be written.
struct SavedFile {
    QString name;   // the file's name in the folder, empty on failure
    QString reason; // what went wrong, as the system says it
    bool saved() const { return !name.isEmpty(); }
};

// Writes the bytes to a new file in the folder (made, with its parents, when missing), named
// nameFor(1), else nameFor(2), ... whichever does not exist yet: each is created only if
// absent, so no file is ever replaced, whoever else writes there. A file not written whole
// is removed again.
SavedFile saveNewFile(const QString& folder, const std::function<QString(int copy)>& nameFor,
                      const QByteArray& bytes);
// The most names tried before giving up.
inline constexpr int maxCopies = 9999;

// Tests stand in for the system's write here (to fill the disk, say); null removes it.
void setSnapshotWriteHook(std::function<ssize_t(int fd, const void* data, size_t size)> hook);

} // namespace platform

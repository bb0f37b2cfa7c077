#include "platform/FileSystem.h"

#include "platform/PathBytes.h"

#include <QByteArray>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

bool isReadableFile(const QString& path) {
    // A NUL would cut the converted path short and name some other file.
    if (path.isEmpty() || path.contains(QChar(u'\0')))
        return false;
    const QByteArray bytes = pathBytes(path);
    struct stat st;
    // Only regular files get opened: opening a device can have side effects.
    if (::stat(bytes.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // Non-blocking, in case the file was swapped for a FIFO since the stat.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

std::vector<FolderItem> listFolder(const QString& folder) {
    std::vector<FolderItem> items;
    if (folder.isEmpty() || folder.contains(QChar(u'\0')))
        return items;
    DIR* dir = ::opendir(pathBytes(folder).constData());
    if (!dir)
        return items;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Follows links, so a link to a folder counts as a folder.
            struct stat st;
            isDirectory = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        items.push_back({pathFromBytes(entry->d_name), isDirectory});
    }
    ::closedir(dir);
    return items;
}

QString absolutePath(const QString& path) {
    if (path.isEmpty() || path.startsWith(u'/'))
        return path;
    // The working folder may be deeper than any fixed buffer.
    QByteArray folder(256, '\0');
    while (::getcwd(folder.data(), static_cast<std::size_t>(folder.size())) == nullptr) {
        if (errno != ERANGE)
            return path;
        folder.resize(folder.size() * 2);
    }
    folder.truncate(qstrlen(folder.constData()));
    if (!folder.endsWith('/'))
        folder += '/';
    return pathFromBytes(folder) + path;
}

} // namespace platform

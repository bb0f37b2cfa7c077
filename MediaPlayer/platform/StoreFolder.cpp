#include "platform/StoreFolder.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <span>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int recoveryLockWaitMs = 5000;
// The file and the journals the database library keeps beside it.
constexpr const char* fileSuffixes[] = {"", "-journal", "-wal", "-shm"};

// What keeps a folder or file from being used by the store, or null when it may be.
const char* unsafeReason(const struct stat& st, mode_t type) {
    if (S_ISLNK(st.st_mode))
        return "is a symbolic link";
    if ((st.st_mode & S_IFMT) != type)
        return type == S_IFDIR ? "is not a folder" : "is not a regular file";
    if (st.st_uid != ::geteuid())
        return "belongs to another user";
    // Its other name may be anywhere on the file system, and a mode set here changes it too.
    if (type == S_IFREG && st.st_nlink > 1)
        return "has more than one hard link";
    return nullptr;
}

std::function<void()>& fileCheckedHook() {
    static std::function<void()> hook;
    return hook;
}

int openFolderIn(int parentFd, const QByteArray& name) {
    return ::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

} // namespace

void setStoreFileCheckedHook(std::function<void()> hook) {
    fileCheckedHook() = std::move(hook);
}

StoreFolder::StoreFolder(const QString& file) {
    const QFileInfo fileInfo(file);
    filePath = fileInfo.absoluteFilePath();
    folderPath = fileInfo.absolutePath();
    name = QFile::encodeName(fileInfo.fileName());
    const QFileInfo folderInfo(folderPath);
    const QString home = folderInfo.absolutePath();
    QByteArray folderName = QFile::encodeName(folderInfo.fileName());
    if (folderName.isEmpty())
        folderName = "."; // the root folder

    // The config home may be a link (to a second disk, a checked-out set of dotfiles): it is
    // followed. Only the store's own folder is opened without following one.
    if (!QFileInfo::exists(home))
        QDir().mkpath(home);
    const int homeFd =
        ::open(QFile::encodeName(home).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (homeFd < 0)
        return;
    int fd = openFolderIn(homeFd, folderName);
    if (fd < 0 && errno == ENOENT &&
        (::mkdirat(homeFd, folderName.constData(), 0700) == 0 || errno == EEXIST))
        fd = openFolderIn(homeFd, folderName);
    struct stat st {};
    if (fd < 0) {
        // A link or something other than a folder is refused; other errors just fail.
        if (::fstatat(homeFd, folderName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            if (const char* reason = unsafeReason(st, S_IFDIR))
                refuse(folderPath, reason);
        ::close(homeFd);
        return;
    }
    ::close(homeFd);

    const char* reason = nullptr;
    if (::fstat(fd, &st) != 0 || (reason = unsafeReason(st, S_IFDIR)) ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)) {
        if (reason)
            refuse(folderPath, reason);
        ::close(fd);
        return;
    }
    folderFd = fd;
}

StoreFolder::~StoreFolder() {
    if (folderFd >= 0)
        ::close(folderFd);
}

void StoreFolder::refuse(const QString& path, const char* reason) {
    if (!refused)
        refused = StoreRefusal{path, QString::fromLatin1(reason)};
}

std::optional<FileId> StoreFolder::prepareFile() {
    if (folderFd < 0)
        return std::nullopt;
    // Looked at before anything is opened: opening a device or a pipe may block or act on
    // it. The journals are checked too, as the database library writes them beside the file.
    struct stat st {};
    for (const char* suffix : fileSuffixes) {
        const QByteArray entry = name + suffix;
        if (::fstatat(folderFd, entry.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (const char* reason = unsafeReason(st, S_IFREG)) {
            refuse(folderPath + u'/' + QFile::decodeName(entry), reason);
            return std::nullopt;
        }
    }

    if (fileCheckedHook())
        fileCheckedHook()();

    // Made here rather than by the database library, which gives its journal the same mode.
    // O_NOFOLLOW: a link put in its place meanwhile (even a dangling one) is not followed,
    // so nothing is made or changed where it points.
    const int fd =
        ::openat(folderFd, name.constData(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == ELOOP)
            refuse(filePath, "is a symbolic link");
        return std::nullopt;
    }
    std::optional<FileId> id;
    const char* reason = nullptr;
    if (::fstat(fd, &st) == 0 && !(reason = unsafeReason(st, S_IFREG)) &&
        ((st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & 0600) == 0))
        id = FileId{st.st_dev, st.st_ino};
    ::close(fd);
    if (reason)
        refuse(filePath, reason);
    return id;
}

bool StoreFolder::stillNames(FileId id) const {
    struct stat st {};
    return folderFd >= 0 && ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && FileId{st.st_dev, st.st_ino} == id;
}

QByteArray StoreFolder::heldPath() const {
    return "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
}

QByteArray StoreFolder::freeAsideName() const {
    const QByteArray base =
        name + ".damaged-" +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")).toLatin1();
    QByteArray candidate = base;
    struct stat st {};
    for (int n = 2; ::fstatat(folderFd, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0; ++n)
        candidate = base + '-' + QByteArray::number(n);
    return candidate;
}

// The lock and the identity check keep two copies that found the same damage from moving
// aside the fresh file one of them has just made.
bool StoreFolder::moveAside(FileId damaged) {
    if (folderFd < 0)
        return false;
    const QByteArray lockName = name + ".lock";
    const int lockFd =
        ::openat(folderFd, lockName.constData(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return false;
    QDeadlineTimer deadline(recoveryLockWaitMs);
    bool locked = false;
    while (!(locked = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) && !deadline.hasExpired())
        QThread::msleep(20);

    bool moved = false;
    struct stat st {};
    if (locked && ::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (FileId{st.st_dev, st.st_ino} != damaged) {
            moved = true; // already replaced by another copy
        } else {
            const QByteArray aside = freeAsideName();
            moved = ::renameat(folderFd, name.constData(), folderFd, aside.constData()) == 0;
            for (const char* suffix : std::span(fileSuffixes).subspan(1))
                ::renameat(folderFd, (name + suffix).constData(), folderFd,
                           (aside + suffix).constData());
        }
    }
    ::close(lockFd);
    return moved;
}

} // namespace platform

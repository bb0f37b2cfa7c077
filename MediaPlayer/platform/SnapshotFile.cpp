/*
 * Finds the user's pictures folder from the XDG user-dirs settings and saves snapshot bytes there
 * under the first free name. picturesFolder reads user-dirs.dirs. picturesDirFrom takes the last
 * XDG_PICTURES_DIR line and parses its value as a shell word, expanding a leading $HOME.
 * saveNewFile creates missing folders, then tries names from nameFor with exclusive creation up to
 * maxCopies times. It removes a partly written file when writing fails.
 */
#include "platform/SnapshotFile.h"

#include "platform/PathBytes.h"

#include <QList>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::function<ssize_t(int, const void*, size_t)>& writeHook() {
    static std::function<ssize_t(int, const void*, size_t)> hook;
    return hook;
}

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// One shell word from `at`: double or single quotes, backslash escapes; ends at blank or '#'.
QByteArray shellWord(QByteArrayView line, qsizetype at) {
    QByteArray word;
    char quote = 0;
    for (qsizetype i = at; i < line.size(); ++i) {
        const char c = line[i];
        if (quote == '\'') {
            // Inside single quotes every character, backslash included, is literal until the
            // closing quote.
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < line.size()) {
            // A backslash at the very end of the line matches no branch above and is kept by the
            // last one.
            const char next = line[++i];
            // Inside double quotes a backslash only escapes these; elsewhere anything.
            if (quote == '"' && std::strchr("\"\\$`", next) == nullptr)
                word += '\\';
            word += next;
        } else if (c == '"') {
            quote = quote == '"' ? 0 : '"';
        } else if (c == '\'' && quote == 0) {
            quote = '\'';
        } else if (quote == 0 && (c == ' ' || c == '\t' || c == '#' || c == ';')) {
            // Outside quotes a blank, '#' or ';' ends the word, and the rest of the line is
            // ignored.
            break;
        } else if (c == '$' && quote != '\'') {
            word += '\x01'; // an unescaped dollar: only $HOME at the start is expanded
        } else {
            word += c;
        }
    }
    return word;
}

bool makeFolders(const QByteArray& path, int& error) {
    struct stat st;
    if (::stat(path.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = ENOTDIR;
        return false;
    }
    if (errno != ENOENT) {
        error = errno;
        return false;
    }
    // The parent is made first: for "/a/b/c" with only /a present, /a/b and then /a/b/c are
    // created.
    const qsizetype slash = path.lastIndexOf('/');
    // slash > 0 stops at the root, since "/a" has its slash at index 0 and is made directly.
    if (slash > 0 && !makeFolders(path.left(slash), error))
        return false;
    // Made meanwhile by someone else is as good.
    if (::mkdir(path.constData(), 0777) == 0 || errno == EEXIST)
        return true;
    error = errno;
    return false;
}

bool writeAll(int fd, const QByteArray& bytes, int& error) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const size_t left = size_t(bytes.size() - done);
        const ssize_t n = writeHook() ? writeHook()(fd, bytes.constData() + done, left)
                                      : ::write(fd, bytes.constData() + done, left);
        // A write interrupted by a signal is retried with the same remainder.
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes would never advance done, so it is reported as a full disk.
        if (n <= 0) {
            error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

} // namespace

std::optional<QByteArray> picturesDirFrom(QByteArrayView userDirs, QByteArrayView home) {
    static constexpr QByteArrayView key = "XDG_PICTURES_DIR=";
    std::optional<QByteArray> found;
    for (QByteArrayView line : QByteArray(userDirs.data(), userDirs.size()).split('\n')) {
        qsizetype at = 0;
        // Leading blanks are skipped; the key must then follow exactly, with no blank before '='.
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        if (!line.sliced(at).startsWith(key))
            continue;
        QByteArray word = shellWord(line, at + key.size());
        // With home "/home/u", "$HOME/Pics" becomes "/home/u/Pics", while "$HOMEX" stays, because
        // the name must end the word or be followed by '/'.
        for (const char* name : {"\x01HOME", "\x01{HOME}"})
            if (word.startsWith(name) &&
                (word.size() == qsizetype(std::strlen(name)) || word[std::strlen(name)] == '/'))
                word = home.toByteArray() + word.sliced(qsizetype(std::strlen(name)));
        // Dollars that were not expanded become a plain '$' again.
        word.replace('\x01', '$');
        // Sourced, a later line wins; a relative folder is none the tools accept.
        found = word.startsWith('/') ? std::optional<QByteArray>(word) : std::nullopt;
    }
    return found;
}

QString picturesFolder() {
    QByteArray home = qgetenv("HOME");
    // Trailing slashes are dropped but a lone "/" is kept, so the comparison with home below
    // matches a folder written either way.
    while (home.size() > 1 && home.endsWith('/'))
        home.chop(1);
    QByteArray config = qgetenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored like an unset one.
    if (config.isEmpty() || !config.startsWith('/'))
        config = home + "/.config";
    QByteArray text;
    // O_NONBLOCK keeps the open from waiting for a writer if a FIFO sits at the path.
    const int fd = ::open((config + "/user-dirs.dirs").constData(),
                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        char buffer[4096];
        ssize_t n;
        // A settings file is small; a huge one is read no further.
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() < (1 << 20))
            text.append(buffer, n);
        ::close(fd);
    }
    std::optional<QByteArray> dir = picturesDirFrom(text, home);
    while (dir && dir->size() > 1 && dir->endsWith('/'))
        dir->chop(1);
    // A pictures folder equal to home counts as unset and falls back to home/Pictures.
    if (dir && *dir != home)
        return pathFromBytes(*dir);
    return pathFromBytes(home + "/Pictures");
}

int longestName(const QString& folder, int otherwise) {
    const long most = ::pathconf(pathBytes(folder).constData(), _PC_NAME_MAX);
    // pathconf gives -1 for no limit or on error; that and implausibly large values fall back to
    // otherwise.
    return most > 0 && most < 65536 ? int(most) : otherwise;
}

SavedFile saveNewFile(const QString& folder, const std::function<QString(int)>& nameFor,
                      const QByteArray& bytes) {
    QByteArray dir = pathBytes(folder);
    // An embedded NUL would cut the path short in the C calls.
    if (dir.isEmpty() || dir.contains('\0'))
        return {{}, systemReason(ENOENT)};
    int error = 0;
    if (!makeFolders(dir, error))
        return {{}, QStringLiteral("%1: %2").arg(pathForDisplay(folder), systemReason(error))};
    if (!dir.endsWith('/'))
        dir += '/';
    // When a name exists the next copy number is tried; any other open error ends the attempt at
    // once.
    for (int copy = 1; copy <= maxCopies; ++copy) {
        const QString name = nameFor(copy);
        const QByteArray path = dir + pathBytes(name);
        const int fd =
            ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return {{}, QStringLiteral("%1: %2").arg(pathForDisplay(folder), systemReason(errno))};
        const bool written = writeAll(fd, bytes, error);
        // A close error counts only after successful writes, so the first failure's errno is the
        // one reported.
        if (::close(fd) != 0 && written)
            error = errno;
        if (!written || error != 0) {
            ::unlink(path.constData());
            return {{}, QStringLiteral("%1: %2").arg(pathForDisplay(name), systemReason(error))};
        }
        return {name, {}};
    }
    return {{}, QStringLiteral("%1: every name is taken").arg(pathForDisplay(folder))};
}

void setSnapshotWriteHook(std::function<ssize_t(int, const void*, size_t)> hook) {
    writeHook() = std::move(hook);
}

} // namespace platform

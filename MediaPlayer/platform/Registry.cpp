#include "platform/Registry.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Marks the file as ours, so a database of another program in its place counts as damaged.
constexpr int applicationId = 0x43525647;
constexpr int busyTimeoutMs = 5000;
constexpr int recoveryLockWaitMs = 5000;

constexpr const char* schemaSql = "CREATE TABLE IF NOT EXISTS keys("
                                  " fold TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID;"
                                  "CREATE TABLE IF NOT EXISTS vals("
                                  " key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
                                  " type INTEGER NOT NULL, data BLOB NOT NULL,"
                                  " PRIMARY KEY(key, fold)) WITHOUT ROWID;";

QString& overridePath() {
    static QString path;
    return path;
}

QString defaultPath() {
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative values are to be ignored, as the base directory rules say.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/corvilo/registry.db");
}

// The key's components joined by backslashes, as shown and as compared.
struct KeyPath {
    QString name;
    QString fold;
    QStringList prefixes; // every key from the first component down to this one
};

KeyPath keyPath(const QString& subKey) {
    const QStringList parts = subKey.split(u'\\', Qt::SkipEmptyParts);
    KeyPath path;
    path.name = parts.join(u'\\');
    path.fold = path.name.toCaseFolded();
    for (qsizetype i = 1; i <= parts.size(); ++i)
        path.prefixes << parts.first(i).join(u'\\');
    return path;
}

enum class Outcome { ok, failed, damaged };

bool isDamage(int rc) {
    const int primary = rc & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

Outcome outcomeOf(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return Outcome::ok;
    return isDamage(rc) ? Outcome::damaged : Outcome::failed;
}

class Statement {
public:
    Statement(sqlite3* db, const char* sql) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_text(stmt, ++index, utf8.constData(), int(utf8.size()),
                                   SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(std::int64_t number) {
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_int64(stmt, ++index, number);
        return *this;
    }
    Statement& bindBlob(const QByteArray& data) {
        // A zero-length blob still needs a non-null pointer, or it is stored as NULL.
        static const char empty = 0;
        if (rc == SQLITE_OK)
            rc = sqlite3_bind_blob(stmt, ++index, data.isEmpty() ? &empty : data.constData(),
                                   int(data.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() {
        if (rc == SQLITE_OK || rc == SQLITE_ROW)
            rc = sqlite3_step(stmt);
        return rc;
    }
    std::int64_t integer(int column) const { return sqlite3_column_int64(stmt, column); }
    QByteArray blob(int column) const {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
        return QByteArray(data, sqlite3_column_bytes(stmt, column));
    }
    QString text(int column) const {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(stmt, column));
    }
    int status() const { return rc; }

private:
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
    int index = 0;
};

int exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// Whether the file or folder is this user's, with any access of others taken away.
bool ownedAndClosed(int fd, mode_t type, mode_t keep) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (st.st_mode & S_IFMT) != type || st.st_uid != ::geteuid())
        return false;
    return (st.st_mode & 077) == 0 || ::fchmod(fd, st.st_mode & keep) == 0;
}

// The folder and the file are the user's alone: made so, or tightened so when an earlier
// program or umask left them open to others (the file holds the last handed-off path). The
// file is created before the database library sees it, which gives its journal the same
// mode. A folder or file of another user is not used at all.
bool prepareFile(const QByteArray& file) {
    const QFileInfo info(QFile::decodeName(file));
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    if (!QFileInfo::exists(info.absolutePath())) {
        QDir().mkpath(QFileInfo(info.absolutePath()).absolutePath());
        if (::mkdir(folder.constData(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    const bool folderOk = ownedAndClosed(folderFd, S_IFDIR, 0700);
    ::close(folderFd);
    if (!folderOk)
        return false;
    const int fd = ::open(file.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    const bool fileOk = ownedAndClosed(fd, S_IFREG, 0600);
    ::close(fd);
    return fileOk;
}

// Opens the file, checks that it is a sound database of ours and gives it its tables.
Outcome openDatabase(const QByteArray& file, sqlite3** db) {
    if (sqlite3_open_v2(file.constData(), db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return Outcome::failed;
    sqlite3_busy_timeout(*db, busyTimeoutMs);
    sqlite3_extended_result_codes(*db, 1);

    // The questions share one read transaction: another copy making the file ours at the
    // same moment is seen wholly or not at all, never as tables without the id. Each
    // statement is finished before the next, so the transaction can end.
    QString verdict;
    std::int64_t id = 0;
    std::int64_t tables = 0;
    std::int64_t ourTables = 0;
    const std::pair<const char*, std::function<void(const Statement&)>> questions[] = {
        {"PRAGMA quick_check", [&](const Statement& s) { verdict = s.text(0); }},
        {"PRAGMA application_id", [&](const Statement& s) { id = s.integer(0); }},
        {"SELECT count(*), count(CASE WHEN type = 'table' AND name IN ('keys', 'vals')"
         " THEN 1 END) FROM sqlite_master",
         [&](const Statement& s) {
             tables = s.integer(0);
             ourTables = s.integer(1);
         }},
    };
    int rc = exec(*db, "BEGIN");
    for (const auto& [sql, take] : questions) {
        if (rc != SQLITE_OK)
            break;
        Statement question(*db, sql);
        if (question.step() == SQLITE_ROW)
            take(question);
        else
            rc = question.status();
    }
    if (rc == SQLITE_OK)
        rc = exec(*db, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(*db, "ROLLBACK");
        return isDamage(rc) ? Outcome::damaged : Outcome::failed;
    }
    if (verdict != QLatin1String("ok"))
        return Outcome::damaged;
    if (id == applicationId)
        return Outcome::ok;
    // Somebody else's database; our own tables without the id are still ours (the id is
    // then written below).
    if (tables != 0 && !(id == 0 && tables == 2 && ourTables == 2))
        return Outcome::damaged;

    // A new file: made ours in one transaction, which another copy may be running too.
    rc = exec(*db, "BEGIN IMMEDIATE");
    if (rc == SQLITE_OK)
        rc = exec(*db, schemaSql);
    if (rc == SQLITE_OK)
        rc = exec(*db, ("PRAGMA application_id=" + std::to_string(applicationId)).c_str());
    if (rc == SQLITE_OK)
        rc = exec(*db, "COMMIT");
    else
        exec(*db, "ROLLBACK");
    return outcomeOf(rc);
}

// Runs body in one transaction on a connection of its own.
Outcome runOnce(const QByteArray& file, bool write, const std::function<int(sqlite3*)>& body,
                ino_t* inode) {
    if (!prepareFile(file))
        return Outcome::failed;
    struct stat st {};
    if (::stat(file.constData(), &st) != 0)
        return Outcome::failed;
    *inode = st.st_ino;

    sqlite3* db = nullptr;
    Outcome outcome = openDatabase(file, &db);
    if (outcome == Outcome::ok) {
        // Writers take the write lock at once so that the busy timeout covers them.
        int rc = exec(db, write ? "BEGIN IMMEDIATE" : "BEGIN");
        if (rc == SQLITE_OK)
            rc = body(db);
        if (rc == SQLITE_OK || rc == SQLITE_DONE)
            rc = exec(db, "COMMIT");
        if (rc != SQLITE_OK)
            exec(db, "ROLLBACK");
        outcome = outcomeOf(rc);
    }
    sqlite3_close_v2(db);
    return outcome;
}

QString freeAsideName(const QString& file) {
    const QString base =
        file + QStringLiteral(".damaged-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++n)
        name = base + u'-' + QString::number(n);
    return name;
}

// Keeps the damaged file (and any journal that belongs to it) under a new name, so that a
// fresh database can take its place. The lock and the inode check keep two copies that
// found the same damage from moving aside the fresh file one of them has just made.
bool moveAside(const QByteArray& file, ino_t damagedInode) {
    const int lockFd = ::open((file + ".lock").constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        return false;
    QDeadlineTimer deadline(recoveryLockWaitMs);
    bool locked = false;
    while (!(locked = ::flock(lockFd, LOCK_EX | LOCK_NB) == 0) && !deadline.hasExpired())
        QThread::msleep(20);

    bool moved = false;
    struct stat st {};
    if (locked && ::stat(file.constData(), &st) == 0) {
        if (st.st_ino != damagedInode) {
            moved = true; // already replaced by another copy
        } else {
            const QString name = QFile::decodeName(file);
            const QString aside = freeAsideName(name);
            moved = ::rename(file.constData(), QFile::encodeName(aside).constData()) == 0;
            for (const char* suffix : {"-journal", "-wal", "-shm"})
                ::rename((file + suffix).constData(),
                         QFile::encodeName(aside + suffix).constData());
        }
    }
    ::close(lockFd);
    return moved;
}

// One transaction on the registry. A damaged file is moved aside and the call made again on
// a new one, so a broken database never keeps the player from its settings for long.
bool transact(bool write, const std::function<int(sqlite3*)>& body) {
    const QByteArray file = QFile::encodeName(registryPath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        ino_t inode = 0;
        const Outcome outcome = runOnce(file, write, body, &inode);
        if (outcome != Outcome::damaged)
            return outcome == Outcome::ok;
        if (!moveAside(file, inode))
            return false;
    }
    return false;
}

int ensureKey(sqlite3* db, const KeyPath& path) {
    for (const QString& prefix : path.prefixes) {
        Statement insert(db, "INSERT OR IGNORE INTO keys(fold, name) VALUES(?, ?)");
        const int rc = insert.bind(prefix.toCaseFolded()).bind(prefix).step();
        if (rc != SQLITE_DONE)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace

QString registryPath() {
    return overridePath().isEmpty() ? defaultPath() : overridePath();
}

void setRegistryPath(const QString& path) {
    overridePath() = path;
}

std::optional<RegistryKey> RegistryKey::open(const QString& subKey) {
    const KeyPath path = keyPath(subKey);
    if (path.fold.isEmpty())
        return RegistryKey(path.name);
    bool found = false;
    const bool ok = transact(false, [&](sqlite3* db) {
        Statement select(db, "SELECT 1 FROM keys WHERE fold = ?");
        const int rc = select.bind(path.fold).step();
        found = rc == SQLITE_ROW;
        return rc == SQLITE_ROW ? SQLITE_OK : rc;
    });
    if (!ok || !found)
        return std::nullopt;
    return RegistryKey(path.name);
}

std::optional<RegistryKey> RegistryKey::create(const QString& subKey) {
    const KeyPath path = keyPath(subKey);
    if (!transact(true, [&](sqlite3* db) { return ensureKey(db, path); }))
        return std::nullopt;
    return RegistryKey(path.name);
}

std::optional<RegistryValueInfo> RegistryKey::query(const QString& valueName) const {
    std::optional<RegistryValueInfo> info;
    transact(false, [&](sqlite3* db) {
        Statement select(db, "SELECT type, length(data) FROM vals WHERE key = ? AND fold = ?");
        const int rc = select.bind(name.toCaseFolded()).bind(valueName.toCaseFolded()).step();
        if (rc == SQLITE_ROW)
            info = RegistryValueInfo{std::uint32_t(select.integer(0)),
                                     std::uint32_t(select.integer(1))};
        return rc == SQLITE_ROW ? SQLITE_OK : rc;
    });
    return info;
}

std::optional<RegistryValue> RegistryKey::read(const QString& valueName) const {
    std::optional<RegistryValue> value;
    transact(false, [&](sqlite3* db) {
        Statement select(db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?");
        const int rc = select.bind(name.toCaseFolded()).bind(valueName.toCaseFolded()).step();
        if (rc == SQLITE_ROW)
            value = RegistryValue{std::uint32_t(select.integer(0)), select.blob(1)};
        return rc == SQLITE_ROW ? SQLITE_OK : rc;
    });
    return value;
}

bool RegistryKey::write(const QString& valueName, std::uint32_t type,
                        const QByteArray& data) const {
    const KeyPath path = keyPath(name);
    return transact(true, [&](sqlite3* db) {
        // The key comes back with the value if a damaged database was replaced meanwhile.
        int rc = ensureKey(db, path);
        if (rc != SQLITE_OK)
            return rc;
        Statement upsert(db, "INSERT INTO vals(key, fold, name, type, data) VALUES(?, ?, ?, ?, ?)"
                             " ON CONFLICT(key, fold) DO UPDATE SET name = excluded.name,"
                             " type = excluded.type, data = excluded.data");
        rc = upsert.bind(path.fold)
                 .bind(valueName.toCaseFolded())
                 .bind(valueName)
                 .bind(std::int64_t(type))
                 .bindBlob(data)
                 .step();
        return rc == SQLITE_DONE ? SQLITE_OK : rc;
    });
}

} // namespace platform

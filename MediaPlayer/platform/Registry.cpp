#include "platform/Registry.h"

#include "platform/PathBytes.h"
#include "platform/SqlTokens.h"
#include "platform/StoreFolder.h"

#include <QDir>
#include <QStringList>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sqlite3.h>

namespace platform {
namespace {

// Marks the file as ours, so a database of another program in its place counts as damaged.
constexpr int applicationId = 0x43525647;
constexpr int busyTimeoutMs = 5000;

// Users' stores hold these tables as every earlier release made them. Their layout may change
// (they are compared by their tokens); anything else needs those stores taken over, or they
// would be moved aside as damaged.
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

// The database library is given the file's name through the held folder
// (/proc/self/fd/N/registry.db). Its usual full-path step resolves every link in a name and
// would turn that back into the folder's path, to be looked up again later; this one keeps the
// name as given, so the file, its journals and their locks are all opened within the checked
// folder. The library opens each of them with O_NOFOLLOW.
const char* heldFolderVfs() {
    static sqlite3_vfs vfs = [] {
        sqlite3_vfs copy = *sqlite3_vfs_find("unix");
        copy.pNext = nullptr;
        copy.zName = "corvilo-held-folder";
        copy.xFullPathname = [](sqlite3_vfs*, const char* name, int size, char* out) {
            const std::size_t length = std::strlen(name);
            if (name[0] != '/' || length >= std::size_t(size))
                return SQLITE_CANTOPEN;
            std::memcpy(out, name, length + 1);
            return SQLITE_OK;
        };
        return copy;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    return registered ? vfs.zName : nullptr;
}

// Every object of a database with its definition, as the library keeps them.
constexpr const char* shapeSql = "SELECT type, name, coalesce(sql, '') FROM sqlite_master";

// One object of the shape, its definition compared by what it says: a later release that
// lays out its statements differently still takes the stores of earlier ones as its own. The
// lines are compared sorted, so names differing in letter case keep their order.
QString shapeLine(const Statement& row) {
    return sqlTokens(row.text(0)) + u'|' + sqlTokens(row.text(1)) + u'|' + sqlTokens(row.text(2));
}

// What our schema looks like once made, asked of the library itself on a database in memory.
const QStringList& ourShape() {
    static const QStringList shape = [] {
        QStringList lines;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
            exec(db, schemaSql) == SQLITE_OK) {
            Statement question(db, shapeSql);
            while (question.step() == SQLITE_ROW)
                lines << shapeLine(question);
            if (question.status() != SQLITE_DONE)
                lines.clear();
            lines.sort();
        }
        sqlite3_close(db);
        return lines;
    }();
    return shape;
}

// Opens the checked file, checks that it is a sound database of ours and gives it its
// tables.
Outcome openDatabase(const StoreFolder& folder, FileId file, sqlite3** db) {
    const char* vfs = heldFolderVfs();
    if (!vfs ||
        sqlite3_open_v2(folder.heldPath().constData(), db, SQLITE_OPEN_READWRITE, vfs) != SQLITE_OK)
        return Outcome::failed;
    // What was opened must be the file checked a moment ago, before anything is written: the
    // library's file is the one its name stands for, and the name still stands for ours.
    int moved = 1;
    if (sqlite3_file_control(*db, "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK || moved ||
        !folder.stillNames(file))
        return Outcome::failed;
    sqlite3_busy_timeout(*db, busyTimeoutMs);
    sqlite3_extended_result_codes(*db, 1);

    // The questions share one read transaction: another copy making the file ours at the
    // same moment is seen wholly or not at all, never as tables without the id. Each
    // statement is finished before the next, so the transaction can end.
    QStringList verdict; // one line a fault, or "ok"
    std::int64_t id = 0;
    QStringList shape;
    const std::pair<const char*, std::function<void(const Statement&)>> questions[] = {
        {"PRAGMA quick_check", [&](const Statement& s) { verdict << s.text(0); }},
        {"PRAGMA application_id", [&](const Statement& s) { id = s.integer(0); }},
        {shapeSql, [&](const Statement& s) { shape << shapeLine(s); }},
    };
    if (ourShape().isEmpty())
        return Outcome::failed;
    int rc = exec(*db, "BEGIN");
    for (const auto& [sql, take] : questions) {
        if (rc != SQLITE_OK)
            break;
        Statement question(*db, sql);
        while (question.step() == SQLITE_ROW)
            take(question);
        if (question.status() != SQLITE_DONE)
            rc = question.status();
    }
    if (rc == SQLITE_OK)
        rc = exec(*db, "COMMIT");
    if (rc != SQLITE_OK) {
        exec(*db, "ROLLBACK");
        return isDamage(rc) ? Outcome::damaged : Outcome::failed;
    }
    if (verdict != QStringList{QStringLiteral("ok")})
        return Outcome::damaged;
    shape.sort();
    // Ours only with exactly our tables, however laid out: a store with tables of another
    // shape (or triggers, views, indexes of someone else's) would refuse every write and
    // never be replaced.
    const bool ourTables = shape == ourShape();
    if (id == applicationId)
        return ourTables ? Outcome::ok : Outcome::damaged;
    // Somebody else's database; our own tables without the id are still ours (the id is
    // then written below). An empty database is new.
    if (!shape.isEmpty() && !(id == 0 && ourTables))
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
Outcome runOnce(StoreFolder& folder, bool write, const std::function<int(sqlite3*)>& body,
                FileId* file) {
    const std::optional<FileId> prepared = folder.prepareFile();
    if (!prepared)
        return Outcome::failed;
    *file = *prepared;

    sqlite3* db = nullptr;
    Outcome outcome = openDatabase(folder, *file, &db);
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

std::atomic<bool>& refusalTold() {
    static std::atomic<bool> told{false};
    return told;
}

// The player runs on with its defaults; saying why once is enough for a run.
void tellRefusal(const StoreRefusal& refusal) {
    if (refusalTold().exchange(true))
        return;
    const QString line = QStringLiteral("corvilo: settings not used: %1 %2\n")
                             .arg(pathForDisplay(refusal.path), refusal.reason);
    std::fputs(line.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// One transaction on the registry. A damaged file is moved aside and the call made again on
// a new one, so a broken database never keeps the player from its settings for long.
bool transact(bool write, const std::function<int(sqlite3*)>& body) {
    StoreFolder folder(registryPath());
    Outcome outcome = Outcome::failed;
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileId file;
        outcome = runOnce(folder, write, body, &file);
        if (outcome != Outcome::damaged || !folder.moveAside(file))
            break;
    }
    if (folder.refusal())
        tellRefusal(*folder.refusal());
    return outcome == Outcome::ok;
}

// The value of a key, when it has the form this program writes: a type of 32 bits and bytes.
// A row of another form (another program's, or made by hand) is no value: a text's length
// counts characters, not bytes, and a type beyond 32 bits would be read as another type.
constexpr const char* valueInfoSql =
    "SELECT type, length(data) FROM vals WHERE key = ? AND fold = ? AND typeof(type) = 'integer'"
    " AND type BETWEEN 0 AND 4294967295 AND typeof(data) = 'blob'";
constexpr const char* valueSql =
    "SELECT type, data FROM vals WHERE key = ? AND fold = ? AND typeof(type) = 'integer'"
    " AND type BETWEEN 0 AND 4294967295 AND typeof(data) = 'blob'";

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
    refusalTold() = false; // another store, whose refusal is news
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
        Statement select(db, valueInfoSql);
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
        Statement select(db, valueSql);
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

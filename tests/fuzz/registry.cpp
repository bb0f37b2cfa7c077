// The settings store as found on disk: a file of any bytes, or a store the registry made
// itself, then given rows of any type and size, or tables of another shape. Opened, read and
// written through the registry, it must not crash or hang; a sound store of ours is used as
// it is, and only values of the form the registry writes are read from it; a damaged store is
// moved aside (keeping its bytes) for a fresh one; nothing outside its folder is touched.

#include "Check.h"

#include "platform/Registry.h"
#include "settings/HandOff.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace platform;

namespace {

const QString sentinelContent = QStringLiteral("not the registry's");
const QString settingsKey = QStringLiteral("Software\\Ostrela\\Corvilo");
const QString handOffKey = QStringLiteral("Software\\Corvilo");

struct Place {
    Place() {
        FUZZ_CHECK(top.isValid());
        setRegistryPath(file());
    }
    QString folder() const { return top.path() + QStringLiteral("/config"); }
    QString file() const { return folder() + QStringLiteral("/registry.db"); }
    QString sentinel() const { return top.path() + QStringLiteral("/sentinel"); }

    QTemporaryDir top;
};

// What the registry's store is changed to after it was made: other tables, or more of them.
const char* const alterations[] = {
    "DROP TABLE vals; CREATE TABLE vals(key, fold, name, type, data)",
    "DROP TABLE vals; CREATE TABLE vals(key TEXT, fold TEXT, name TEXT, type INTEGER)",
    "DROP TABLE vals; CREATE TABLE vals(key TEXT NOT NULL, fold TEXT NOT NULL,"
    " name TEXT NOT NULL, type INTEGER NOT NULL CHECK(type < 5), data BLOB NOT NULL,"
    " PRIMARY KEY(key, fold))",
    "CREATE TRIGGER refuse BEFORE UPDATE ON vals BEGIN SELECT RAISE(ABORT, 'no'); END",
    "DROP TABLE keys; CREATE TABLE keys(fold TEXT)",
    "DROP TABLE keys; CREATE VIEW keys AS SELECT 'software' AS fold, 'Software' AS name",
    "DROP TABLE keys",
    "CREATE TABLE other(x)",
    "CREATE INDEX byname ON vals(name)",
};

// Names for keys and values: short texts most of the time, so that rows and calls meet.
std::string nameFrom(FuzzedDataProvider& input) {
    return input.PickValueInArray<std::string>({"software", "software\\corvilo",
                                                "mainframe_newfile", "mainframe_handle", "settings",
                                                input.ConsumeRandomLengthString(24)});
}

void bindAny(sqlite3_stmt* statement, int column, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 6)) {
    case 0:
        sqlite3_bind_null(statement, column);
        break;
    case 1: // the registry's types and their neighbours
        sqlite3_bind_int64(statement, column, input.ConsumeIntegralInRange(-1, 5));
        break;
    case 2:
        sqlite3_bind_int64(statement, column, input.ConsumeIntegral<sqlite3_int64>());
        break;
    case 3:
        sqlite3_bind_double(statement, column, input.ConsumeFloatingPoint<double>());
        break;
    case 4: {
        const std::string text = nameFrom(input);
        sqlite3_bind_text(statement, column, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case 5: {
        const std::string blob = input.ConsumeRandomLengthString(600);
        sqlite3_bind_blob(statement, column, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default: // larger than any reader takes
        sqlite3_bind_zeroblob(statement, column, input.ConsumeIntegralInRange(0, 1 << 20));
        break;
    }
}

int exec(sqlite3* db, const std::string& sql) {
    return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A store holding the values the program keeps, made by the registry as the program makes
// it; made once, as the same bytes serve every input.
const QByteArray& programStore(const Place& place) {
    static const QByteArray bytes = [&] {
        const QString file = place.top.path() + QStringLiteral("/made/registry.db");
        setRegistryPath(file);
        const auto settings = RegistryKey::create(settingsKey);
        const auto handOff = RegistryKey::create(handOffKey);
        FUZZ_CHECK(settings && handOff);
        FUZZ_CHECK(settings->write(QStringLiteral("MAIN_WP"), REG_BINARY, QByteArray(44, '\x2c')));
        FUZZ_CHECK(handOff->write(QStringLiteral("MainFrame_Handle"), REG_DWORD,
                                  QByteArray("\x07\0\xa0\x04", 4)));
        FUZZ_CHECK(
            handOff->write(QStringLiteral("MainFrame_NewFile"), REG_SZ, QByteArray("/\0v\0", 4)));
        setRegistryPath(place.file());
        const QByteArray made = contentOf(file);
        FUZZ_CHECK(!made.isEmpty() &&
                   QDir(place.top.path() + QStringLiteral("/made")).removeRecursively());
        return made;
    }();
    return bytes;
}

// A store the registry made, then changed behind its back: rows of any type and size, maybe
// other tables or another program's id. True when it is still a sound store of ours.
bool makeStore(const Place& place, FuzzedDataProvider& input) {
    FUZZ_CHECK(writeFile(place.file(), programStore(place)));
    const QByteArray file = QFile::encodeName(place.file());
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(file.constData(), &db) == SQLITE_OK);
    bool ours = true;
    if (input.ConsumeBool()) {
        FUZZ_CHECK(exec(db, input.PickValueInArray(alterations)) == SQLITE_OK);
        ours = false;
    }
    switch (input.ConsumeIntegralInRange(0, 2)) {
    case 0:
        break;
    case 1: // as a copy stopped half-way leaves it: still ours
        FUZZ_CHECK(exec(db, "PRAGMA application_id=0") == SQLITE_OK);
        break;
    default: {
        const auto id = input.ConsumeIntegral<std::int32_t>();
        FUZZ_CHECK(exec(db, "PRAGMA application_id=" + std::to_string(id)) == SQLITE_OK);
        ours = ours && (id == 0 || id == 0x43525647);
        break;
    }
    }
    // Whatever the tables refuse to hold is simply not there; the rows already there stay.
    const int rows = input.ConsumeIntegralInRange(0, 16);
    for (int i = 0; i < rows; ++i) {
        const bool key = input.ConsumeBool();
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db,
                           key ? "INSERT OR IGNORE INTO keys VALUES(?, ?)"
                               : "INSERT OR IGNORE INTO vals VALUES(?, ?, ?, ?, ?)",
                           -1, &insert, nullptr);
        for (int column = 1; column <= (key ? 2 : 5); ++column)
            bindAny(insert, column, input);
        sqlite3_step(insert);
        sqlite3_finalize(insert);
    }
    FUZZ_CHECK(sqlite3_close(db) == SQLITE_OK);
    return ours;
}

// A value as the store holds it, asked of the database directly: only a row with a type of
// 32 bits and bytes for data is a value the registry wrote.
std::optional<RegistryValue> heldValue(const QByteArray& file, const QString& key,
                                       const QString& name) {
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    FUZZ_CHECK(sqlite3_prepare_v2(db, "SELECT type, data FROM vals WHERE key = ? AND fold = ?", -1,
                                  &select, nullptr) == SQLITE_OK);
    const QByteArray keyFold = key.toCaseFolded().toUtf8();
    const QByteArray nameFold = name.toCaseFolded().toUtf8();
    sqlite3_bind_text(select, 1, keyFold.data(), int(keyFold.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(select, 2, nameFold.data(), int(nameFold.size()), SQLITE_TRANSIENT);
    std::optional<RegistryValue> value;
    if (sqlite3_step(select) == SQLITE_ROW && sqlite3_column_type(select, 0) == SQLITE_INTEGER &&
        sqlite3_column_type(select, 1) == SQLITE_BLOB) {
        const sqlite3_int64 type = sqlite3_column_int64(select, 0);
        const auto* data = static_cast<const char*>(sqlite3_column_blob(select, 1));
        if (type >= 0 && type <= std::numeric_limits<std::uint32_t>::max())
            value = RegistryValue{std::uint32_t(type),
                                  QByteArray(data, sqlite3_column_bytes(select, 1))};
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return value;
}

// The files a damaged store was moved aside to.
QStringList asideFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Place place;
    FuzzedDataProvider input(data, size);

    // A fresh folder holding the store as found, and a file beside it that is none of the
    // registry's business.
    QDir(place.folder()).removeRecursively();
    FUZZ_CHECK(QDir().mkdir(place.folder()));
    QFile::setPermissions(place.folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    FUZZ_CHECK(writeFile(place.sentinel(), sentinelContent.toUtf8()));
    const QByteArray file = QFile::encodeName(place.file());

    const bool rawBytes = input.ConsumeBool();
    QByteArray original;
    bool soundStore = false;
    if (rawBytes) {
        const std::string bytes = input.ConsumeRandomLengthString(16384);
        original = QByteArray(bytes.data(), qsizetype(bytes.size()));
        FUZZ_CHECK(writeFile(place.file(), original));
    } else {
        soundStore = makeStore(place, input);
        original = contentOf(place.file());
    }

    // What the program asks of its store: its own values and one more, as rows of this store
    // hold them when it is sound.
    const QString subKey =
        QStringLiteral("Software\\Corvilo\\") + QString::fromStdString(nameFrom(input));
    const QString valueName = QString::fromStdString(nameFrom(input));
    const std::pair<QString, QString> asked[] = {
        {settingsKey, QStringLiteral("MAIN_WP")},
        {handOffKey, QStringLiteral("MainFrame_Handle")},
        {handOffKey, QStringLiteral("MainFrame_NewFile")},
        {handOffKey, valueName},
    };
    std::vector<std::optional<RegistryValue>> held;
    if (soundStore)
        for (const auto& [key, name] : asked)
            held.push_back(heldValue(file, key, name));

    if (const auto key = RegistryKey::open(handOffKey)) {
        readMainWindowHandle(*key);
        std::array<char16_t, handOffPathUnits> buffer{};
        readNewFileValue(*key, buffer);
    }
    if (const auto key = RegistryKey::open(settingsKey)) {
        std::array<std::byte, placementValueSize> buffer{};
        readPlacementValue(&*key, buffer);
    }
    for (std::size_t i = 0; i < std::size(asked); ++i) {
        const auto key = RegistryKey::open(asked[i].first);
        FUZZ_CHECK(bool(key) || !soundStore);
        if (!key)
            continue;
        const auto info = key->query(asked[i].second);
        const auto value = key->read(asked[i].second);
        // The store does not change between the two calls here, so they agree.
        FUZZ_CHECK(bool(info) == bool(value));
        if (info && value) {
            FUZZ_CHECK(info->type == value->type);
            FUZZ_CHECK(qsizetype(info->size) == value->data.size());
        }
        if (soundStore) {
            FUZZ_CHECK(bool(value) == bool(held[i]));
            if (value)
                FUZZ_CHECK(value->type == held[i]->type && value->data == held[i]->data);
        }
    }

    const auto written = RegistryKey::create(subKey);
    const QByteArray value("\x01\x02\x03\x04", 4);
    // Whatever was there, the store must take the value.
    FUZZ_CHECK(written);
    FUZZ_CHECK(written->write(valueName, REG_BINARY, value));
    const auto back = written->read(valueName);
    FUZZ_CHECK(back && back->type == REG_BINARY && back->data == value);

    // A sound store of ours stays in use; one moved aside keeps its bytes. Nothing else in
    // the folder but the store's own files, and nothing beside the folder changed.
    const QStringList aside = asideFiles(place.folder());
    FUZZ_CHECK(aside.size() <= 1);
    if (soundStore)
        FUZZ_CHECK(aside.isEmpty());
    if (!aside.isEmpty())
        FUZZ_CHECK(contentOf(place.folder() + u'/' + aside.front()) == original);
    for (const QString& name :
         QDir(place.folder())
             .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        FUZZ_CHECK(name.startsWith(QStringLiteral("registry.db")));
    const QStringList beside =
        QDir(place.top.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    FUZZ_CHECK(beside == QStringList({QStringLiteral("config"), QStringLiteral("sentinel")}));
    FUZZ_CHECK(contentOf(place.sentinel()) == sentinelContent.toUtf8());
    return 0;
}

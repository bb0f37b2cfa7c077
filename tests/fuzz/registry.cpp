// The settings store as found on disk: a file of any bytes, or a database with tables and
// rows of any shape, opened, read and written through the registry. It must not crash or
// hang, must move a damaged store aside (keeping its bytes) and go on with a fresh one, and
// must touch nothing outside its folder.

#include "Check.h"

#include "platform/Registry.h"
#include "settings/HandOff.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <sqlite3.h>
#include <string>

using namespace platform;

namespace {

constexpr std::int32_t applicationId = 0x43525647; // the registry's mark on its databases
const QString sentinelContent = QStringLiteral("not the registry's");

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

// The tables as the registry makes them, and shapes it does not make.
const char* const keysTables[] = {
    "CREATE TABLE keys(fold TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID",
    "CREATE TABLE keys(fold, name)",
    "CREATE TABLE keys(fold TEXT)",
    "CREATE TABLE keys(fold TEXT PRIMARY KEY, name TEXT NOT NULL, extra)",
    "CREATE VIEW keys AS SELECT 'software' AS fold, 'Software' AS name",
    "",
};
const char* const valsTables[] = {
    "CREATE TABLE vals(key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
    " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID",
    "CREATE TABLE vals(key, fold, name, type, data)",
    "CREATE TABLE vals(key TEXT, fold TEXT, name TEXT, type INTEGER)",
    "CREATE TABLE vals(key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
    " type INTEGER NOT NULL CHECK(type < 5), data BLOB NOT NULL, PRIMARY KEY(key, fold))",
    "CREATE TABLE vals(key, fold, name, type, data, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "CREATE TRIGGER refuse BEFORE UPDATE ON vals BEGIN SELECT RAISE(ABORT, 'no'); END",
    "",
};

// Names for keys and values: short texts most of the time, so that rows and calls meet.
std::string nameFrom(FuzzedDataProvider& input) {
    return input.PickValueInArray<std::string>({"software", "software\\corvilo",
                                                "mainframe_newfile", "mainframe_handle", "settings",
                                                input.ConsumeRandomLengthString(24)});
}

void bindAny(sqlite3_stmt* statement, int column, FuzzedDataProvider& input) {
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        sqlite3_bind_null(statement, column);
        break;
    case 1:
        sqlite3_bind_int64(statement, column, input.ConsumeIntegral<sqlite3_int64>());
        break;
    case 2:
        sqlite3_bind_double(statement, column, input.ConsumeFloatingPoint<double>());
        break;
    case 3: {
        const std::string text = nameFrom(input);
        sqlite3_bind_text(statement, column, text.data(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const std::string blob = input.ConsumeRandomLengthString(600);
        sqlite3_bind_blob(statement, column, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// A database the registry could have written, with tables and rows of any shape. Whatever
// sqlite refuses to store is simply not there.
void makeDatabase(const QByteArray& file, FuzzedDataProvider& input) {
    sqlite3* db = nullptr;
    FUZZ_CHECK(sqlite3_open(file.constData(), &db) == SQLITE_OK);
    const char* const keys = input.PickValueInArray(keysTables);
    const char* const vals = input.PickValueInArray(valsTables);
    sqlite3_exec(db, keys, nullptr, nullptr, nullptr);
    sqlite3_exec(db, vals, nullptr, nullptr, nullptr);
    if (input.ConsumeBool())
        sqlite3_exec(db, "CREATE TABLE other(x)", nullptr, nullptr, nullptr);
    const std::int32_t id =
        input.ConsumeBool() ? applicationId : input.ConsumeIntegral<std::int32_t>();
    sqlite3_exec(db, ("PRAGMA application_id=" + std::to_string(id)).c_str(), nullptr, nullptr,
                 nullptr);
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

    const bool rawBytes = input.ConsumeBool();
    QByteArray original;
    if (rawBytes) {
        const std::string bytes = input.ConsumeRandomLengthString(16384);
        original = QByteArray(bytes.data(), qsizetype(bytes.size()));
        FUZZ_CHECK(writeFile(place.file(), original));
    } else {
        makeDatabase(QFile::encodeName(place.file()), input);
        original = contentOf(place.file());
    }

    // What the program asks of its store, and a write it must be able to make.
    const QString subKey =
        QStringLiteral("Software\\Corvilo\\") + QString::fromStdString(nameFrom(input));
    const QString valueName = QString::fromStdString(nameFrom(input));
    if (const auto key = RegistryKey::open(QStringLiteral("Software\\Corvilo"))) {
        readMainWindowHandle(*key);
        std::array<char16_t, handOffPathUnits> buffer{};
        readNewFileValue(*key, buffer);
        const auto info = key->query(valueName);
        const auto value = key->read(valueName);
        // The store does not change between the two calls here, so they agree.
        FUZZ_CHECK(bool(info) == bool(value));
        if (info && value) {
            FUZZ_CHECK(info->type == value->type);
            FUZZ_CHECK(qsizetype(info->size) == value->data.size());
        }
    }
    const auto written = RegistryKey::create(subKey);
    const QByteArray value("\x01\x02\x03\x04", 4);
    // Whatever was there, the store must take the value.
    FUZZ_CHECK(written);
    FUZZ_CHECK(written->write(valueName, REG_BINARY, value));
    const auto back = written->read(valueName);
    FUZZ_CHECK(back && back->type == REG_BINARY && back->data == value);

    // A store moved aside keeps its bytes; nothing else in the folder but the store's own
    // files, and nothing beside the folder changed.
    const QStringList aside = asideFiles(place.folder());
    FUZZ_CHECK(aside.size() <= 1);
    if (!aside.isEmpty() && rawBytes)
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

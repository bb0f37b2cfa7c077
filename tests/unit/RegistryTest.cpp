/*
 * Tests RegistryKey, which keeps keys and typed values in an SQLite file whose path is set with
 * setRegistryPath. The fixture points each test at config/registry.db inside a fresh temporary
 * directory and clears the path afterwards. The tests check value round trips, names compared
 * without letter case, file and folder modes, and several processes working on one store at once.
 * They also check that damaged or foreign files are moved aside to registry.db.damaged-* and that
 * unsafe layouts are refused. Forked children, a stderr capture and an lstat-based snapshot of the
 * tree let a test see what changed on disk and what was printed.
 */
#include "platform/Registry.h"
#include "platform/StoreFolder.h"

#include "NamedCases.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;
using namedcases::PrintTo;

namespace {

// Only the path is set here; the config folder is not made, so the code under test creates it, and
// tests that need it earlier make it themselves.
class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        // An ASSERT in SetUp ends the test before setRegistryPath runs, so no test uses a path
        // inside a directory that could not be made.
        ASSERT_TRUE(dir.isValid());
        setRegistryPath(file());
    }
    // An empty path keeps later code from using a store inside a directory that QTemporaryDir
    // deletes when the fixture goes away.
    void TearDown() override { setRegistryPath(QString()); }

    QString folder() const { return dir.path() + QStringLiteral("/config"); }
    QString file() const { return folder() + QStringLiteral("/registry.db"); }

    QTemporaryDir dir;
};

// Runs work in a child process and returns its exit code, or -1 when it had to be killed.
template <typename Work> pid_t startChild(Work work) {
    // In the child, fork returns 0; the child runs work and leaves through _exit, which skips
    // atexit handlers and stdio flushing, so it neither runs the test framework's cleanup nor
    // writes the parent's buffered output twice. In the parent, the result is the child's pid, or
    // -1 if fork failed.
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(work() ? 0 : 1);
    return pid;
}

// Polls every 10 ms for up to ms milliseconds, so 30000 allows 3000 polls. It returns the exit
// status of a child that exited and -1 for one ended by a signal. On timeout it kills the child
// with SIGKILL and reaps it, so no zombie is left, and then returns -1.
int waitChild(pid_t pid, int ms) {
    for (int waited = 0; waited < ms; waited += 10) {
        int status = 0;
        // With WNOHANG, waitpid returns 0 while the child still runs, so the loop can move on and
        // eventually time out instead of blocking.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QThread::msleep(10);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

QByteArray filled(int size, char byte) {
    return QByteArray(size, byte);
}

// What the code under test writes on stderr meanwhile.
class StderrCapture {
public:
    // Flushing first sends output buffered before the capture to the real stderr. If the temporary
    // file cannot be opened, saved stays -1, nothing is redirected and take returns an empty
    // array.
    StderrCapture() {
        std::fflush(stderr);
        if (file.open()) {
            saved = ::dup(2);
            ::dup2(file.handle(), 2);
        }
    }
    // The destructor restores fd 2 even when a failed ASSERT leaves the test early. A second take
    // finds saved at -1 and returns an empty array.
    ~StderrCapture() { take(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Restores the original fd 2 and closes the spare copy, then reads everything the code wrote
    // to the file since the capture began.
    QByteArray take() {
        if (saved < 0)
            return QByteArray();
        // Flushes stdio so text still buffered by fprintf reaches the file before fd 2 is switched
        // back.
        std::fflush(stderr);
        ::dup2(saved, 2);
        ::close(saved);
        saved = -1;
        // The bytes were written through fd 2, not through this QFile object, so its position is
        // reset to read from the start.
        file.seek(0);
        return file.readAll();
    }

private:
    QTemporaryFile file;
    // Holds a duplicate of the original fd 2 while a capture runs, and -1 otherwise.
    int saved = -1;
};

// Everything under root as seen without following links: type and mode, owner, link count,
// where a link points and what a regular file holds.
QStringList treeState(const QString& root) {
    QStringList state;
    // Hidden and System also list dot files, fifos and dangling links. Without FollowSymlinks the
    // iterator does not descend into linked folders, so only what lies really under root is
    // listed.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        // An entry that vanished between listing and lstat is skipped rather than failing the
        // snapshot.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // Example entry: "/config/registry.db 100600 uid N links 1", with the path relative to
        // root and the whole mode in octal, so both a type change and a permission change show up.
        QString entry = QStringLiteral("%1 %2 uid %3 links %4")
                            .arg(path.mid(root.size()))
                            .arg(st.st_mode, 0, 8)
                            .arg(st.st_uid)
                            .arg(st.st_nlink);
        // lstat does not follow links, so a link is recorded with its target and is never reported
        // as a regular file.
        if (S_ISLNK(st.st_mode))
            entry += QStringLiteral(" -> ") + QFile::symLinkTarget(path);
        // The hex of each regular file's contents makes any change to its bytes visible when two
        // snapshots are compared.
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            if (f.open(QIODevice::ReadOnly))
                entry += QStringLiteral(" holds ") + QString::fromLatin1(f.readAll().toHex());
        }
        state << entry;
    }
    // Sorting makes the list independent of directory iteration order, so two snapshots of an
    // unchanged tree compare equal.
    state.sort();
    return state;
}

} // namespace

TEST_F(RegistryTest, ValuesKeepTheirTypeSizeAndBytes) {
    // create also makes any missing parent keys; the returned value is empty on failure.
    const auto key = RegistryKey::create(QStringLiteral("Software\\Maker\\Product"));
    ASSERT_TRUE(key);

    struct Case {
        QString name;
        std::uint32_t type;
        QByteArray data;
    };
    // The cases cover zero and high bytes, a four-byte value, text with embedded NULs, an empty
    // value and a 100000-byte value.
    const Case cases[] = {
        {QStringLiteral("binary"), REG_BINARY, QByteArray("\x00\x01\xFF\x7F", 4)},
        {QStringLiteral("dword"), REG_DWORD, QByteArray("\x78\x56\x34\x12", 4)},
        {QStringLiteral("text"), REG_SZ, QByteArray("a\0b\0", 4)},
        {QStringLiteral("empty"), REG_BINARY, QByteArray()},
        {QStringLiteral("large"), REG_BINARY, filled(100000, 'x')},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(key->write(c.name, c.type, c.data)) << c.name.toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const auto info = key->query(c.name);
        ASSERT_TRUE(info);
        // query reports only type and size; size counts bytes, so for "large" it must be 100000.
        EXPECT_EQ(info->type, c.type);
        EXPECT_EQ(info->size, std::uint32_t(c.data.size()));
        const auto value = key->read(c.name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
        // QByteArray treats null and empty as equal, so this separately checks that data written
        // non-null does not come back null.
        EXPECT_FALSE(value->data.isNull() && !c.data.isNull());
    }

    // Rewriting a value replaces both its type and its bytes.
    ASSERT_TRUE(key->write(QStringLiteral("binary"), REG_SZ, QByteArray("z\0", 2)));
    const auto replaced = key->read(QStringLiteral("binary"));
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->type, REG_SZ);
    EXPECT_EQ(replaced->data, QByteArray("z\0", 2));

    // A name that was never written gives an empty result from both query and read.
    EXPECT_FALSE(key->query(QStringLiteral("missing")));
    EXPECT_FALSE(key->read(QStringLiteral("missing")));
}

TEST_F(RegistryTest, KeyAndValueNamesIgnoreLetterCase) {
    // open never creates, so it fails before create has made the key.
    EXPECT_FALSE(RegistryKey::open(QStringLiteral("Software\\Ostrela\\Corvilo")));
    const auto created = RegistryKey::create(QStringLiteral("Software\\Ostrela\\Corvilo"));
    ASSERT_TRUE(created);
    ASSERT_TRUE(created->write(QStringLiteral("MAIN_WP"), REG_BINARY, "one"));
    // A non-ASCII name checks that case folding covers letters beyond ASCII, so Ö and ö must
    // match.
    ASSERT_TRUE(created->write(QStringLiteral("Größe"), REG_DWORD, "four"));

    const auto opened = RegistryKey::open(QStringLiteral("SOFTWARE\\ostrela\\CORVILO"));
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->read(QStringLiteral("main_wp"))->data, "one");
    EXPECT_EQ(opened->read(QStringLiteral("GRÖßE"))->data, "four");

    // A write under another spelling replaces the value instead of adding one.
    ASSERT_TRUE(opened->write(QStringLiteral("Main_Wp"), REG_BINARY, "two"));
    // Both handles see the same stored value because they refer to one key in one store.
    EXPECT_EQ(created->read(QStringLiteral("MAIN_WP"))->data, "two");

    // Parents exist once a child was created; siblings do not.
    EXPECT_TRUE(RegistryKey::open(QStringLiteral("software\\OSTRELA")));
    EXPECT_FALSE(RegistryKey::open(QStringLiteral("Software\\Ostrela\\Other")));
    // Keys of the same name under different parents are different keys.
    const auto other = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(other);
    // A value stored under one key is not visible under a key with the same last name but a
    // different parent.
    EXPECT_FALSE(other->query(QStringLiteral("MAIN_WP")));
}

TEST_F(RegistryTest, FileAndFolderAreTheUsersAlone) {
    // With umask 0, the modes seen afterwards are the ones the code chose and were not narrowed by
    // the umask. The old umask is restored at once so later tests are unaffected.
    const mode_t previous = ::umask(0);
    const bool created = RegistryKey::create(QStringLiteral("Software\\Corvilo")).has_value();
    ::umask(previous);
    ASSERT_TRUE(created);

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &st), 0);
    // Only owner read and write bits may remain on the file, and only owner rwx on the folder.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Left open to others by an older program or a loose umask, they are closed again at the
// next use: the file holds the last handed-off path.
TEST_F(RegistryTest, LooseModesAreTightenedAtTheNextUse) {
    ASSERT_TRUE(RegistryKey::create(QStringLiteral("Software\\Corvilo")));
    const QByteArray folderName = QFile::encodeName(folder());
    const QByteArray fileName = QFile::encodeName(file());
    // The modes are loosened after creation so that the next call meets an existing store with
    // modes that are too open.
    ASSERT_EQ(::chmod(folderName.constData(), 0755), 0);
    ASSERT_EQ(::chmod(fileName.constData(), 0664), 0);

    // A plain open, with no write, is enough to bring the modes back to 0600 and 0700.
    EXPECT_TRUE(RegistryKey::open(QStringLiteral("Software\\Corvilo")));
    struct stat st {};
    ASSERT_EQ(::stat(fileName.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folderName.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A file that belongs to another user is neither read, changed nor moved aside.
TEST_F(RegistryTest, AnotherUsersFileIsLeftAlone) {
    {
        // The block ends the key's lifetime, so the store is no longer in use when its owner is
        // changed.
        const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
        ASSERT_TRUE(key && key->write(QStringLiteral("MainFrame_NewFile"), REG_SZ, "x"));
    }
    const QByteArray fileName = QFile::encodeName(file());
    ASSERT_EQ(::chmod(fileName.constData(), 0644), 0);
    // Changing a file's owner to another uid succeeds only as root; otherwise the test is skipped
    // instead of failing.
    if (::chown(fileName.constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving the file to another user needs root";

    // Both open and create fail, and the checks below show the file keeps its owner and mode and
    // no damaged copy was made.
    EXPECT_FALSE(RegistryKey::open(QStringLiteral("Software\\Corvilo")));
    EXPECT_FALSE(RegistryKey::create(QStringLiteral("Software\\Other")));
    struct stat st {};
    ASSERT_EQ(::stat(fileName.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_TRUE(
        QDir(folder()).entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files).isEmpty());
}

// Copies started together for the first time all make the file; none may take another's
// new file for a damaged one.
TEST_F(RegistryTest, CopiesCreatingTheStoreTogetherKeepEveryWrite) {
    // Fifteen rounds with four copies raise the chance of hitting the moment when several
    // processes find no file and create it at once.
    constexpr int copies = 4;
    for (int round = 0; round < 15; ++round) {
        SCOPED_TRACE(round);
        // Removing the folder makes every round start with no store at all.
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        // The pipe is a gate: each child blocks in read until every write end is closed, and then
        // all of them get end-of-file at the same moment.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int i = 0; i < copies; ++i)
            children.push_back(startChild([&, i] {
                ::close(gate[1]);
                char go = 0;
                [[maybe_unused]] const ssize_t got = ::read(gate[0], &go, 1); // the gate opens
                const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
                return key && key->write(QStringLiteral("copy%1").arg(i), REG_DWORD, "1234");
            }));
        ::close(gate[0]);
        ::close(gate[1]); // opens the gate
        for (const pid_t child : children)
            EXPECT_EQ(waitChild(child, 30000), 0);

        EXPECT_TRUE(QDir(folder())
                        .entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files)
                        .isEmpty());
        // Every copy's value must be present, so no process replaced a store that another process
        // had just created.
        const auto key = RegistryKey::open(QStringLiteral("Software\\Corvilo"));
        ASSERT_TRUE(key);
        for (int i = 0; i < copies; ++i)
            EXPECT_TRUE(key->read(QStringLiteral("copy%1").arg(i))) << "copy " << i;
    }
}

// Our own tables without the id (as a copy that stopped half-way could leave them) are ours.
TEST_F(RegistryTest, OurTablesWithoutTheIdAreStillOurs) {
    {
        const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
        ASSERT_TRUE(key && key->write(QStringLiteral("MAIN_WP"), REG_BINARY, filled(44, 3)));
    }
    QFile f(file());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Zeroing these four bytes leaves the tables as they were but removes the store's id.
    f.seek(68); // the application id in the header
    f.write(QByteArray(4, '\0'));
    f.close();

    const auto key = RegistryKey::open(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(key);
    // The value is still there and no damaged copy exists, so the store was treated as its own
    // rather than as foreign.
    EXPECT_EQ(key->read(QStringLiteral("MAIN_WP"))->data, filled(44, 3));
    EXPECT_TRUE(
        QDir(folder()).entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files).isEmpty());
}

// tables holds the CREATE statements for one case, and ours says whether the store should be
// accepted.
struct Layout {
    const char* name;
    const char* tables;
    bool ours;
};

using LayoutTest = CaseTest<RegistryTest, Layout>;

// A later release may lay its tables' statements out anew; the stores earlier ones wrote stay
// its own. Only a change of what the statements say makes a store another's.
TEST_P(LayoutTest, DecidesWhetherTheStoreIsOurs) {
    // The store is built directly through SQLite, not through RegistryKey, so the exact table
    // statements are the ones under test.
    ASSERT_TRUE(QDir().mkpath(folder()));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file()).constData(), &db), SQLITE_OK);
    // Adds the store's id, a key with its parent and one value row to the given tables. The key
    // column uses the folded name and the name column keeps the original spelling.
    const std::string sql =
        std::string(GetParam().tables) +
        "PRAGMA application_id=1129469511;"
        "INSERT INTO keys VALUES('software', 'Software'), ('software\\corvilo', "
        "'Software\\Corvilo');"
        "INSERT INTO vals VALUES('software\\corvilo', 'main_wp', 'MAIN_WP', 3, x'0102');";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const auto key = RegistryKey::open(QStringLiteral("Software\\Corvilo"));
    const QStringList aside =
        QDir(folder()).entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files);
    // An accepted store must give back the row's two bytes and leave nothing aside; a refused one
    // must fail to open and leave exactly one damaged copy.
    if (GetParam().ours) {
        ASSERT_TRUE(key);
        const auto value = key->read(QStringLiteral("MAIN_WP"));
        ASSERT_TRUE(value);
        EXPECT_EQ(value->data, QByteArray("\x01\x02"));
        EXPECT_TRUE(aside.isEmpty());
    } else {
        EXPECT_FALSE(key);
        EXPECT_EQ(aside.size(), 1);
    }
}

// The first two layouts differ only in spacing, letter case, comments and IF NOT EXISTS, so they
// are accepted. The last two add COLLATE NOCASE or a CHECK, which change what the statements say,
// so they are refused.
INSTANTIATE_TEST_SUITE_P(
    Registry, LayoutTest,
    testing::Values(
        Layout{"OneLine",
               "CREATE TABLE keys(fold TEXT PRIMARY KEY,name TEXT NOT NULL)WITHOUT ROWID;"
               "CREATE TABLE vals(key TEXT NOT NULL,fold TEXT NOT NULL,name TEXT NOT NULL,"
               "type INTEGER NOT NULL,data BLOB NOT NULL,PRIMARY KEY(key,fold))WITHOUT ROWID;",
               true},
        Layout{"LinesCommentsAndCapitals",
               "create table IF NOT EXISTS KEYS (\n"
               "    fold text primary key, -- the name folded\n"
               "    name text not null\n"
               ") without rowid;\n"
               "CREATE TABLE Vals (\n\tkey TEXT NOT NULL, fold TEXT NOT NULL,\n"
               "\tname TEXT NOT NULL, /* REG_ */ type INTEGER NOT NULL,\n"
               "\tdata BLOB NOT NULL, PRIMARY KEY (key, fold)\n) WITHOUT ROWID;",
               true},
        Layout{"NamesComparedWithoutCase",
               "CREATE TABLE keys(fold TEXT PRIMARY KEY COLLATE NOCASE, name TEXT NOT NULL)"
               " WITHOUT ROWID;"
               "CREATE TABLE vals(key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
               " type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold))"
               " WITHOUT ROWID;",
               false},
        Layout{"SizesLimited",
               "CREATE TABLE keys(fold TEXT PRIMARY KEY, name TEXT NOT NULL) WITHOUT ROWID;"
               "CREATE TABLE vals(key TEXT NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
               " type INTEGER NOT NULL, data BLOB NOT NULL CHECK(length(data) < 100),"
               " PRIMARY KEY(key, fold)) WITHOUT ROWID;",
               false}),
    caseName);

// Rows put in the store by hand or by another program, in forms this program never writes,
// are no values: none is read (a text's length in characters would pass for its size in
// bytes, a type beyond 32 bits for another type), and a write replaces them.
TEST_F(RegistryTest, RowsOfAnotherFormAreNoValues) {
    const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(key && key->write(QStringLiteral("kept"), REG_BINARY, "ok"));
    // Each row gives a type and data in a form this program never writes: text or numbers as data,
    // and text, real, negative or over-32-bit values as type.
    const char* const rows[][2] = {
        {"1", "'/vidéos/clip.mp4'"}, // the data a text
        {"3", "44"},                 // the data a number
        {"3", "4.5"},
        {"'binary'", "x'01'"},   // the type a text
        {"3.5", "x'01'"},        // the type a real number
        {"4294967299", "x'01'"}, // the type beyond 32 bits (REG_BINARY once cut)
        {"-1", "x'01'"},
    };
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file()).constData(), &db), SQLITE_OK);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        // For row 0 this builds INSERT INTO vals VALUES('software\corvilo', 'row0', 'row0', 1,
        // '/vidéos/clip.mp4'). The columns are key, fold, name, type and data, with fold and name
        // equal because the name is already lower case.
        const std::string sql = "INSERT INTO vals VALUES('software\\corvilo', 'row" +
                                std::to_string(i) + "', 'row" + std::to_string(i) + "', " +
                                rows[i][0] + ", " + rows[i][1] + ")";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    }
    sqlite3_close(db);

    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i][0] + std::string(", ") + rows[i][1]);
        const QString name = QStringLiteral("row%1").arg(i);
        // Neither query nor read may report these rows, so a text's character count or a truncated
        // type never passes for a real size or type.
        EXPECT_FALSE(key->query(name));
        EXPECT_FALSE(key->read(name));
        // A write under the same name must succeed and replace the foreign row with a value read
        // back exactly.
        ASSERT_TRUE(key->write(name, REG_SZ, QByteArray("n\0", 2)));
        const auto value = key->read(name);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->type, REG_SZ);
        EXPECT_EQ(value->data, QByteArray("n\0", 2));
    }
    // The well-formed value beside them is untouched, and no damaged copy was made, so bad rows
    // alone do not make the whole store foreign.
    EXPECT_EQ(key->read(QStringLiteral("kept"))->data, "ok");
    EXPECT_TRUE(
        QDir(folder()).entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files).isEmpty());
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceKeepEveryWrite) {
    constexpr int writes = 60;
    // The parent creates the store before forking, so the race here is between writes, not between
    // creations.
    ASSERT_TRUE(RegistryKey::create(QStringLiteral("Software\\Corvilo")));
    auto writeAll = [](const char* prefix) {
        const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
        // The loop stops at the first failed write; the lambda returns false then, and also when
        // create failed.
        for (int i = 0; key && i < writes; ++i)
            if (!key->write(QString::fromLatin1(prefix) + QString::number(i), REG_DWORD,
                            QByteArray::number(i)))
                return false;
        return key.has_value();
    };
    const pid_t child = startChild([&] { return writeAll("child-"); });
    ASSERT_GT(child, 0);
    EXPECT_TRUE(writeAll("parent-"));
    ASSERT_EQ(waitChild(child, 60000), 0);

    // Opening under a lower-case path also checks that both processes' values sit under one key.
    const auto key = RegistryKey::open(QStringLiteral("software\\corvilo"));
    ASSERT_TRUE(key);
    for (const char* prefix : {"child-", "parent-"})
        for (int i = 0; i < writes; ++i) {
            const auto value = key->read(QString::fromLatin1(prefix) + QString::number(i));
            ASSERT_TRUE(value) << prefix << i;
            EXPECT_EQ(value->data, QByteArray::number(i));
        }
}

TEST_F(RegistryTest, AWriterKilledAtAnyMomentLeavesAWholeValue) {
    // The key is created before the fork, so the child writes through the handle it inherits.
    const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->write(QStringLiteral("MAIN_WP"), REG_BINARY, filled(44, 0)));
    for (int round = 0; round < 5; ++round) {
        // The child rewrites MAIN_WP without pause, each time as 44 copies of one byte that
        // changes with i and wraps through char's range.
        const pid_t child = startChild([&] {
            for (int i = 1;; ++i)
                key->write(QStringLiteral("MAIN_WP"), REG_BINARY, filled(44, char(i)));
            // This return is never reached, but it gives the lambda a bool result, as startChild
            // needs.
            return true;
        });
        ASSERT_GT(child, 0);
        // The kill comes after 40, 77, 114, 151 and 188 ms in the five rounds, to land at
        // different points in a write.
        QThread::msleep(40 + 37 * round);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);

        const auto value = key->read(QStringLiteral("MAIN_WP"));
        ASSERT_TRUE(value);
        ASSERT_EQ(value->data.size(), 44);
        // All 44 bytes equal the first one, so the value read is one whole write and never a mix
        // of two writes.
        EXPECT_EQ(value->data, filled(44, value->data.at(0))) << "round " << round;
    }
}

// apply damages the store file in place after it was made with valid contents.
struct Damage {
    const char* name;
    void (*apply)(const QString& file);
};

// The store's tables made again without the value's data column, with or without our id.
void reshape(const QString& path, bool keepId) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    // The new vals has no data column and no NOT NULL constraints. With keepId false, the store's
    // id is also cleared.
    const std::string sql = std::string("DROP TABLE vals;"
                                        "CREATE TABLE vals(key TEXT, fold TEXT, name TEXT,"
                                        " type INTEGER, PRIMARY KEY(key, fold));") +
                            (keepId ? "" : "PRAGMA application_id=0;");
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

using DamagedRegistryTest = CaseTest<RegistryTest, Damage>;

// A damaged or foreign file is kept under another name and a new database takes its place.
TEST_P(DamagedRegistryTest, IsMovedAsideAndTheRegistryWorksAgain) {
    {
        // Sixteen values of 1000 bytes make the file large enough for DamagedPage, which requires
        // more than 3 * 4096 bytes.
        const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
        ASSERT_TRUE(key);
        for (int i = 0; i < 16; ++i)
            ASSERT_TRUE(key->write(QString::number(i), REG_BINARY, filled(1000, 'v')));
    }
    // The bytes are read after the damage so the copy moved aside can be compared with them
    // exactly.
    GetParam().apply(file());
    QFile damaged(file());
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    const QByteArray damagedBytes = damaged.readAll();
    damaged.close();

    // A key under a different path is created, so the new store has to work from scratch, not from
    // the old contents.
    const auto key = RegistryKey::create(QStringLiteral("Software\\Ostrela\\Corvilo"));
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->write(QStringLiteral("MAIN_WP"), REG_BINARY, filled(44, 7)));
    EXPECT_EQ(key->read(QStringLiteral("MAIN_WP"))->data, filled(44, 7));

    const QStringList aside =
        QDir(folder()).entryList({QStringLiteral("registry.db.damaged-*")}, QDir::Files);
    // Exactly one copy is kept, and its bytes equal the damaged file's, so it was moved aside
    // unchanged, not rewritten.
    ASSERT_EQ(aside.size(), 1);
    QFile kept(folder() + u'/' + aside.first());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damagedBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, DamagedRegistryTest,
    testing::Values(
        Damage{"NotADatabase",
               [](const QString& path) {
                   QFile f(path);
                   ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                   // 300 copies of a 23-byte line make a 6900-byte file with no valid database
                   // header.
                   f.write(QByteArray("this is not a database\n").repeated(300));
               }},
        Damage{"DamagedPage",
               [](const QString& path) {
                   QFile f(path);
                   ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                   ASSERT_GT(f.size(), 3 * 4096);
                   // Overwrites the 4096 bytes starting at offset 8192 with 0x5A, leaving the
                   // header intact.
                   f.seek(2 * 4096);
                   f.write(filled(4096, 0x5A));
               }},
        // Found by fuzzing: tables of our names in another shape were taken
        // for ours, and every write then failed for good.
        Damage{"OurIdWithTablesOfAnotherShape", [](const QString& path) { reshape(path, true); }},
        Damage{"NoIdAndTablesOfAnotherShape", [](const QString& path) { reshape(path, false); }},
        Damage{"OurTablesWithATriggerThatRefusesWrites",
               [](const QString& path) {
                   sqlite3* db = nullptr;
                   ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
                   // The tables keep their expected shape, but the trigger makes every insert into
                   // vals fail, so the store cannot be written.
                   EXPECT_EQ(sqlite3_exec(db,
                                          "CREATE TRIGGER refuse BEFORE INSERT ON vals"
                                          " BEGIN SELECT RAISE(ABORT, 'no'); END",
                                          nullptr, nullptr, nullptr),
                             SQLITE_OK);
                   sqlite3_close(db);
               }},
        Damage{"AnotherProgramsDatabase",
               [](const QString& path) {
                   // The application id in the header says whose database it is.
                   QFile f(path);
                   ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                   // Four other bytes at the id's offset make the file look like a database that
                   // belongs to another program.
                   f.seek(68);
                   f.write("ABCD");
               }}),
    caseName);

// The config home (~/.config) may be a link; only the store's own folder and file may not.
TEST_F(RegistryTest, AConfigHomeThatIsALinkIsFollowed) {
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/real-home")));
    // The link target is relative, so it resolves next to the link to the real-home folder created
    // above.
    ASSERT_EQ(::symlink("real-home", QFile::encodeName(dir.path() + "/home").constData()), 0);
    // Neither home/corvilo nor the store exists yet, so the code must create the folder through
    // the linked parent.
    setRegistryPath(dir.path() + QStringLiteral("/home/corvilo/registry.db"));

    StderrCapture captured;
    const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(key && key->write(QStringLiteral("MAIN_WP"), REG_BINARY, "placed"));
    EXPECT_EQ(key->read(QStringLiteral("MAIN_WP"))->data, "placed");
    // Nothing on stderr means the linked parent was not reported as unsafe.
    EXPECT_EQ(captured.take(), QByteArray());

    struct stat st {};
    const QString real = dir.path() + QStringLiteral("/real-home/corvilo");
    // lstat confirms that a real folder and file, not links, were made under the link's target,
    // with modes 0700 and 0600.
    ASSERT_EQ(::lstat(QFile::encodeName(real + "/registry.db").constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::lstat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

using namedcases::PrintTo;

// Under root: the store's place config/registry.db, and elsewhere/, which belongs to no store.
struct UnsafeStore {
    const char* name;
    // Lays it out; false when that takes rights the test does not have.
    bool (*lay)(const QString& root);
    const char* named; // the path the message names, under root
    const char* reason;
};

// Joins root and a relative path and encodes it for the POSIX calls below.
QByteArray at(const QString& root, const char* relative) {
    return QFile::encodeName(root + u'/' + QLatin1String(relative));
}

// chmod follows mkdir because mkdir's mode is narrowed by the umask, and the tests need the exact
// mode.
bool makeFolder(const QString& root, const char* relative, mode_t mode) {
    return ::mkdir(at(root, relative).constData(), mode) == 0 &&
           ::chmod(at(root, relative).constData(), mode) == 0;
}

// elsewhere/notes.txt, 0644, readable by all as people keep their notes.
bool makeNotes(const QString& root) {
    QFile notes(QString::fromUtf8(at(root, "elsewhere/notes.txt")));
    // && runs the steps in order, so the folder exists before the file is opened. write must
    // report all 9 bytes.
    return makeFolder(root, "elsewhere", 0755) && notes.open(QIODevice::WriteOnly) &&
           notes.write("my notes\n") == 9 &&
           notes.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                QFile::ReadOther);
}

bool linkTo(const QString& root, const char* target, const char* link) {
    // The link target is the root-prefixed absolute path, so the link resolves no matter where it
    // sits.
    return ::symlink(at(root, target).constData(), at(root, link).constData()) == 0;
}

bool giveAway(const QString& root, const char* relative) {
    // Changing the owner to another uid succeeds only as root; the returned false lets the case be
    // skipped.
    return ::chown(at(root, relative).constData(), 65534, 65534) == 0;
}

} // namespace

using UnsafeStoreTest = CaseTest<RegistryTest, UnsafeStore>;

// A store that could lead the player to change or write anything but its own files is not
// used at all: every call fails as with no store, nothing anywhere changes, and stderr says
// why once.
TEST_P(UnsafeStoreTest, IsNotUsedLeavesEverythingAsItWasAndIsSaidOnce) {
    // A store in a separate usable directory gives the test a working key handle before the path
    // is switched.
    QTemporaryDir usable;
    setRegistryPath(usable.path() + QStringLiteral("/registry.db"));
    const auto key = RegistryKey::create(QStringLiteral("Software\\Corvilo"));
    ASSERT_TRUE(key && key->write(QStringLiteral("MAIN_WP"), REG_BINARY, "elsewhere"));
    // From here the same handle must fail as well, so each call must check the place it would use.
    setRegistryPath(file());
    if (!GetParam().lay(dir.path()))
        GTEST_SKIP() << "laying this out needs rights the test does not have";
    // The snapshot is taken after the layout is made, so only changes made by the calls below
    // would show up.
    const QStringList before = treeState(dir.path());

    StderrCapture captured;
    EXPECT_FALSE(RegistryKey::open(QStringLiteral("Software\\Corvilo")));
    EXPECT_FALSE(RegistryKey::create(QStringLiteral("Software\\Other")));
    EXPECT_FALSE(key->write(QStringLiteral("MAIN_WP"), REG_BINARY, "through a link"));
    EXPECT_FALSE(key->read(QStringLiteral("MAIN_WP")));
    EXPECT_FALSE(key->query(QStringLiteral("MAIN_WP")));
    const QByteArray said = captured.take();

    EXPECT_EQ(treeState(dir.path()), before);
    // Five failing calls produce this line exactly once, with the offending path and the reason.
    EXPECT_EQ(said, "corvilo: settings not used: " + at(dir.path(), GetParam().named) + ' ' +
                        GetParam().reason + '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Registry, UnsafeStoreTest,
    testing::Values(
        UnsafeStore{"FileIsALinkToNotesElsewhere",
                    [](const QString& root) {
                        // Each lambda makes the layout named by its case under root. The message
                        // must name the path given after the lambda, with the reason that follows
                        // it.
                        return makeFolder(root, "config", 0700) && makeNotes(root) &&
                               linkTo(root, "elsewhere/notes.txt", "config/registry.db");
                    },
                    "config/registry.db", "is a symbolic link"},
        UnsafeStore{"FileIsADanglingLink",
                    [](const QString& root) {
                        return makeFolder(root, "config", 0700) &&
                               makeFolder(root, "elsewhere", 0755) &&
                               linkTo(root, "elsewhere/made.db", "config/registry.db");
                    },
                    "config/registry.db", "is a symbolic link"},
        UnsafeStore{"FolderIsALinkToASharedFolder",
                    [](const QString& root) {
                        return makeNotes(root) && linkTo(root, "elsewhere", "config");
                    },
                    "config", "is a symbolic link"},
        UnsafeStore{"FolderIsADanglingLink",
                    [](const QString& root) {
                        return makeFolder(root, "elsewhere", 0755) &&
                               linkTo(root, "elsewhere/made", "config");
                    },
                    "config", "is a symbolic link"},
        UnsafeStore{"FileIsAHardLinkOfNotes",
                    [](const QString& root) {
                        return makeFolder(root, "config", 0700) && makeNotes(root) &&
                               ::link(at(root, "elsewhere/notes.txt").constData(),
                                      at(root, "config/registry.db").constData()) == 0;
                    },
                    "config/registry.db", "has more than one hard link"},
        UnsafeStore{"JournalIsALinkToNotes",
                    [](const QString& root) {
                        // The store is created first so its folder exists; then a link takes the
                        // journal's name beside it.
                        return RegistryKey::create(QStringLiteral("Software\\Corvilo")) &&
                               makeNotes(root) &&
                               linkTo(root, "elsewhere/notes.txt", "config/registry.db-journal");
                    },
                    "config/registry.db-journal", "is a symbolic link"},
        UnsafeStore{"FileIsAPipe", // opening it could block the player
                    [](const QString& root) {
                        return makeFolder(root, "config", 0700) &&
                               ::mkfifo(at(root, "config/registry.db").constData(), 0600) == 0;
                    },
                    "config/registry.db", "is not a regular file"},
        UnsafeStore{"FolderIsAFile",
                    [](const QString& root) {
                        // A plain file takes the folder's name, so the store's folder cannot be a
                        // folder.
                        QFile f(QString::fromUtf8(at(root, "config")));
                        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
                    },
                    "config", "is not a folder"},
        UnsafeStore{"FolderOfAnotherUser",
                    [](const QString& root) {
                        return makeFolder(root, "config", 0755) && giveAway(root, "config");
                    },
                    "config", "belongs to another user"},
        UnsafeStore{"FileOfAnotherUser",
                    [](const QString& root) {
                        return RegistryKey::create(QStringLiteral("Software\\Corvilo")) &&
                               ::chmod(at(root, "config/registry.db").constData(), 0644) == 0 &&
                               giveAway(root, "config/registry.db");
                    },
                    "config/registry.db", "belongs to another user"}),
    caseName);

// storeExists says whether a real store is created before the link is swapped in.
struct SwappedIn {
    const char* name;
    bool storeExists;
    const char* target; // where the link put in the store's place points, under root
};

using SwappedInTest = CaseTest<RegistryTest, SwappedIn>;

// A link put in the file's place after the file was checked and before it is opened is not
// followed: nothing it points to is made or changed, and the store is not used.
TEST_P(SwappedInTest, IsNotFollowed) {
    // With no store, the hook's unlink removes nothing and the link becomes the first thing at the
    // store's place.
    if (GetParam().storeExists) {
        ASSERT_TRUE(RegistryKey::create(QStringLiteral("Software\\Corvilo")));
    }
    ASSERT_TRUE(makeNotes(dir.path()));
    QStringList swapped;
    // The hook runs once the file has been checked and before it is opened. Its first run puts the
    // link in place and snapshots the tree; later runs do nothing, so the link is swapped in only
    // once.
    setStoreFileCheckedHook([&] {
        if (!swapped.isEmpty())
            return;
        ::unlink(at(dir.path(), "config/registry.db").constData());
        ASSERT_TRUE(linkTo(dir.path(), GetParam().target, "config/registry.db"));
        swapped = treeState(dir.path());
    });

    StderrCapture captured;
    // Both calls fail because the link is found when the file is opened, not only when it is first
    // checked.
    EXPECT_FALSE(RegistryKey::create(QStringLiteral("Software\\Other")));
    EXPECT_FALSE(RegistryKey::open(QStringLiteral("Software\\Corvilo")));
    const QByteArray said = captured.take();
    // Clearing the hook keeps later tests from running a lambda that holds references to this
    // test's locals.
    setStoreFileCheckedHook(nullptr);

    // An empty snapshot would mean the hook never ran, and the comparison below would prove
    // nothing.
    ASSERT_FALSE(swapped.isEmpty());
    // Joining the entries gives a readable diff if any file or link changed after the swap.
    EXPECT_EQ(treeState(dir.path()).join(u'\n'), swapped.join(u'\n'));
    EXPECT_EQ(said, "corvilo: settings not used: " + at(dir.path(), "config/registry.db") +
                        " is a symbolic link\n");
}

INSTANTIATE_TEST_SUITE_P(
    Registry, SwappedInTest,
    testing::Values(SwappedIn{"StoreForALinkToNotes", true, "elsewhere/notes.txt"},
                    SwappedIn{"NoStoreForADanglingLink", false, "elsewhere/made.db"}),
    caseName);

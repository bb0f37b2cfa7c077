/*
 * Tests the snapshot path from naming to saving. Snapshots builds a file name from the video's
 * base name, play time and copy number within a byte limit. picturesDirFrom and picturesFolder
 * find the pictures folder from user-dirs.dirs, and saveNewFile writes under the first free
 * numbered name without replacing any file. VlcPlayer's shownSize, squareSamples and upright shape
 * the grabbed frame. The controller tests drive takeSnapshot through the fixture's fake engine and
 * check what is shown on the video and announced.
 */
#include "PlayerFixture.h"
#include "Waiting.h"

#include "platform/AppGlobals.h"
#include "platform/PathBytes.h"
#include "platform/SnapshotFile.h"
#include "playback/PlayLogic.h"
#include "playback/Snapshots.h"
#include "playback/VlcPlayer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <array>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(SnapshotNameTest, NamedAfterTheVideoAndItsTimeAndCutToFit) {
    // The suffix " 00-00-01.000.png" is 17 bytes, so 255 bytes leave 238 for the base, which is
    // 119 of these characters. " (2)" costs 4 more, leaving 234 bytes, or 117 characters. A
    // 143-byte limit leaves 126 bytes, or 63 characters.
    const QString longBase = QString(300, u'é'); // two bytes each
    const struct {
        QString path;
        std::int64_t ms;
        int copy;
        QString name;
    } rows[] = {
        {"/films/holiday.mp4", 754567, 1, "holiday 00-12-34.567.png"},
        {"/films/holiday.mp4", 754567, 2, "holiday 00-12-34.567 (2).png"},
        {"/films/holiday.mp4", 754567, 13, "holiday 00-12-34.567 (13).png"},
        {"/films/holiday.mp4", 0, 1, "holiday 00-00-00.000.png"},
        {"/films/holiday.mp4", -5, 1, "holiday 00-00-00.000.png"},
        {"/films/holiday.mp4", 360000000 + 61001, 1, "holiday 100-01-01.001.png"},
        {"/films/a.b.c.mkv", 1000, 1, "a.b.c 00-00-01.000.png"},
        // Never a hidden picture.
        {"/films/.hidden", 1000, 1, "hidden 00-00-01.000.png"},
        {"/films/.x.mp4", 1000, 1, "x 00-00-01.000.png"},
        {"/films/plain", 1000, 1, "plain 00-00-01.000.png"},
        {"relative/clip.avi", 1000, 1, "clip 00-00-01.000.png"},
        // A byte that is no UTF-8 stays the byte it was.
        {platform::pathFromBytes("/films/caf\xe9.mp4"), 1000, 1,
         platform::pathFromBytes("caf\xe9 00-00-01.000.png")},
        // The name fits the file system's 255 bytes, whole characters cut off the base.
        {longBase + ".mp4", 1000, 1, QString(119, u'é') + " 00-00-01.000.png"},
        {longBase + ".mp4", 1000, 2, QString(117, u'é') + " 00-00-01.000 (2).png"},
    };
    // The limit is measured in path bytes, not characters.
    for (const auto& row : rows) {
        const QString name = Snapshots::fileName(Snapshots::baseName(row.path), row.ms, row.copy);
        EXPECT_EQ(name, row.name) << row.path.toStdString() << " " << row.copy;
        EXPECT_LE(platform::pathBytes(name).size(), Snapshots::maxNameBytes);
    }
    // A file system with shorter names (143 bytes, say) cuts them shorter.
    EXPECT_EQ(Snapshots::fileName(longBase, 1000, 1, 143), QString(63, u'é') + " 00-00-01.000.png");
}

// Double quotes expand $HOME or ${HOME} and undo backslash escapes only before a quote or
// backslash, so \x keeps its backslash. An unquoted backslash-space becomes a space. $HOMEWORK is
// not $HOME, and relative paths are refused. The last assignment wins, commented lines count for
// nothing, and raw non-UTF-8 bytes pass through.
TEST(PicturesFolderTest, ReadsUserDirsAsTheShellWould) {
    const struct {
        const char* file;
        std::optional<QByteArray> folder;
    } rows[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/u/Pictures"},
        {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
         "/home/u/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos\"", "/srv/photos"},
        {"  XDG_PICTURES_DIR=${HOME}/Im\\ ages # note", "/home/u/Im ages"},
        {"XDG_PICTURES_DIR='$HOME/Lit'", std::nullopt}, // single quotes keep $HOME as it is
        {"XDG_PICTURES_DIR=\"$HOME/Q\\\"uote\\\\d\\x\"", "/home/u/Q\"uote\\d\\x"},
        {"XDG_PICTURES_DIR=\"$HOMEWORK/x\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME\"", "/home/u"}, // picturesFolder takes it for none
        {"XDG_PICTURES_DIR=\"relative/pics\"", std::nullopt},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"", "/home/u/B"},
        {"XDG_PICTURES_DIR=\"$HOME/Fotos \xff\"", "/home/u/Fotos \xff"},
        {"#XDG_PICTURES_DIR=\"$HOME/no\"", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::picturesDirFrom(row.file, "/home/u"), row.folder) << row.file;
}

// Sets environment variables for a test and puts them back after.
class Environment {
public:
    // Records the old value and whether the variable existed before overwriting it, so the
    // destructor can tell an empty value from an unset one.
    void set(const char* name, const QByteArray& value) {
        saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv(name, value);
    }
    // Restores in reverse order, so a name set twice ends with the value it had before the first
    // set.
    ~Environment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->had)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    // name is a stored pointer, so it must outlive the Environment; the string literals used here
    // do.
    struct Saved {
        const char* name;
        QByteArray value;
        bool had;
    };
    std::vector<Saved> saved;
};

// With no user-dirs.dirs under XDG_CONFIG_HOME, the folder is $HOME/Pictures. Once the file names
// a folder, that folder is used.
TEST(PicturesFolderTest, TakesTheConfigHomesFileElsePictures) {
    QTemporaryDir home;
    Environment env;
    env.set("HOME", QFile::encodeName(home.path()));
    env.set("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/conf"));
    EXPECT_EQ(platform::picturesFolder(), home.path() + "/Pictures");
    ASSERT_TRUE(QDir().mkpath(home.path() + "/conf"));
    QFile dirs(home.path() + "/conf/user-dirs.dirs");
    ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
    dirs.write("XDG_PICTURES_DIR=\"$HOME/Bilder \xe9\"\n");
    dirs.close();
    // The expected path is built from raw bytes because \xe9 alone is not UTF-8, and it must come
    // back as the same byte.
    EXPECT_EQ(platform::picturesFolder(),
              platform::pathFromBytes(QFile::encodeName(home.path()) + "/Bilder \xe9"));
    // The home itself is how user-dirs.dirs says there is no pictures folder.
    for (const char* none : {"XDG_PICTURES_DIR=\"$HOME\"\n", "XDG_PICTURES_DIR=\"$HOME/\"\n"}) {
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dirs.write(none);
        dirs.close();
        EXPECT_EQ(platform::picturesFolder(), home.path() + "/Pictures") << none;
    }
}

// Copy 1 gets the bare name; later copies carry their number in brackets.
QString numbered(int copy) {
    return copy == 1 ? QStringLiteral("x.png") : QStringLiteral("x (%1).png").arg(copy);
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Three saves must take x.png, x (2).png and x (3).png in turn. Checking all three contents
// afterwards shows none was overwritten.
TEST(SaveNewFileTest, TakesTheFirstFreeNameAndNeverReplacesOne) {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Pictures/Corvilo"; // made, parents too
    const struct {
        const char* bytes;
        QString name;
    } rows[] = {{"one", "x.png"}, {"two", "x (2).png"}, {"three", "x (3).png"}};
    for (const auto& row : rows) {
        const platform::SavedFile saved = platform::saveNewFile(folder, numbered, row.bytes);
        EXPECT_EQ(saved.name, row.name) << saved.reason.toStdString();
    }
    for (const auto& row : rows)
        EXPECT_EQ(contents(folder + "/" + row.name), row.bytes);

    // A link under the next name, even one leading nowhere, is a name taken: it is not
    // followed to write elsewhere.
    ASSERT_EQ(::symlink(QFile::encodeName(dir.path() + "/elsewhere").constData(),
                        QFile::encodeName(folder + "/x (4).png").constData()),
              0);
    // The save skips the link's name and lands on x (5).png. The link's target must still not
    // exist, so nothing was written through it.
    EXPECT_EQ(platform::saveNewFile(folder, numbered, "five").name, "x (5).png");
    EXPECT_FALSE(QFile::exists(dir.path() + "/elsewhere"));

    // Every name taken.
    const platform::SavedFile full = platform::saveNewFile(
        folder, [](int) { return QStringLiteral("x.png"); }, "again");
    // The namer always gives the already taken x.png, so no free name exists. The save fails and
    // x.png keeps "one".
    EXPECT_FALSE(full.saved());
    EXPECT_EQ(contents(folder + "/x.png"), "one");
}

// Each failure reason must carry the system's own message for its errno.
TEST(SaveNewFileTest, SaysWhyWhenTheFolderOrTheDiskFails) {
    QTemporaryDir dir;
    // Where a folder should be, a file.
    QFile blocker(dir.path() + "/Pictures");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Making Pictures/Corvilo fails because Pictures is a file, which gives ENOTDIR.
    platform::SavedFile saved =
        platform::saveNewFile(dir.path() + "/Pictures/Corvilo", numbered, "x");
    EXPECT_FALSE(saved.saved());
    EXPECT_TRUE(saved.reason.contains(QString::fromLocal8Bit(std::strerror(ENOTDIR))))
        << saved.reason.toStdString();

    // A full disk: nothing half-written is left.
    platform::setSnapshotWriteHook([](int, const void*, size_t) -> ssize_t {
        // Every write fails with ENOSPC while the hook is set. It is cleared right after the save
        // so later saves write normally.
        errno = ENOSPC;
        return -1;
    });
    saved = platform::saveNewFile(dir.path() + "/full", numbered, "x");
    platform::setSnapshotWriteHook(nullptr);
    EXPECT_FALSE(saved.saved());
    EXPECT_TRUE(saved.reason.contains(QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << saved.reason.toStdString();
    // The folder was made, but the file left by the failed write is gone.
    EXPECT_TRUE(QDir(dir.path() + "/full").isEmpty());

    // A folder its owner may not write into. Root writes into any folder, so as root (which
    // is how CI runs) the saves are tried in a child that has become an unprivileged user.
    const QByteArray locked = QFile::encodeName(dir.path() + "/locked");
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/locked"));
    // Mode 0500 leaves the owner read and search but no write, so creating a file or subfolder
    // inside gives EACCES.
    ASSERT_EQ(::chmod(locked.constData(), 0500), 0);
    const auto saveIntoLocked = [&] {
        // Both a save straight into the folder and one that must first create a subfolder must be
        // refused.
        for (const QString& folder : {dir.path() + "/locked", dir.path() + "/locked/Corvilo"}) {
            const platform::SavedFile refused = platform::saveNewFile(folder, numbered, "x");
            EXPECT_FALSE(refused.saved()) << folder.toStdString();
            EXPECT_TRUE(refused.reason.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
                << refused.reason.toStdString();
        }
    };
    if (::geteuid() != 0) {
        saveIntoLocked();
        return;
    }
    constexpr uid_t nobody = 65534;
    // The locked folder is given to the unprivileged id so its 0500 mode binds that user. The
    // temporary directory is opened to 0711 so the child can pass through it.
    ASSERT_EQ(::chown(locked.constData(), nobody, nobody), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0711), 0);
    // Flushing before fork keeps buffered output from being printed twice, once by each process.
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Supplementary groups and the group must be dropped before the user id. Once the user is
        // no longer root it may not change groups. Checking geteuid confirms the drop took hold.
        const bool dropped = ::setgroups(0, nullptr) == 0 &&
                             ::setresgid(nobody, nobody, nobody) == 0 &&
                             ::setresuid(nobody, nobody, nobody) == 0 && ::geteuid() == nobody;
        EXPECT_TRUE(dropped) << std::strerror(errno);
        if (dropped)
            saveIntoLocked();
        // _exit ends the child without running the parent's exit handlers. The exit code 1 carries
        // any failure recorded in the child back to the parent.
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // The parent waits for the child and fails unless it exited normally with code 0.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the unprivileged saves failed (above), status " << status;
}

// A picture 3 wide, 2 high, every pixel its own colour; p(x, y) is the pixel's colour.
QRgb p(int x, int y) {
    // Each of the six pixels gets a distinct colour; for example, p(2, 1) is qRgb(90, 100, 200).
    return qRgb(10 + x * 40, 10 + y * 90, 200);
}

// The width is multiplied by the sample aspect ratio and the height kept. For example, 720 × 64 /
// 45 = 1024, 720 × 16 / 15 = 768 and 720 × 8 / 9 = 640. A zero-size picture gives an empty size.
TEST(ShownSizeTest, SamplesAreMadeSquareKeepingTheHeight) {
    const struct {
        PictureShape shape;
        QSize shown;
    } rows[] = {
        {{720, 576, 64, 45}, {1024, 576}},
        {{720, 576, 16, 15}, {768, 576}},
        {{720, 480, 8, 9}, {640, 480}},
        {{160, 120, 1, 1}, {160, 120}},
        {{0, 0, 1, 1}, {}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(VlcPlayer::shownSize(row.shape), row.shown) << row.shape.width;
    QImage stored(720, 576, QImage::Format_RGB32);
    stored.fill(Qt::green);
    EXPECT_EQ(VlcPlayer::squareSamples(stored, {720, 576, 64, 45}).size(), QSize(1024, 576));
    // Whatever size the engine wrote, the picture comes out at the shown one.
    EXPECT_EQ(VlcPlayer::squareSamples(stored.scaled(720, 405), {720, 576, 64, 45}).size(),
              QSize(1024, 576));
}

TEST(UprightPictureTest, EachOrientationIsShownAsTheFileMeansIt) {
    QImage stored(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            stored.setPixel(x, y, p(x, y));
    // Where each shown pixel comes from, in the library's numbering; W = 3, H = 2.
    const std::array<std::function<QRgb(int, int)>, 8> shown = {
        [](int x, int y) { return p(x, y); },         // as stored
        [](int x, int y) { return p(2 - x, y); },     // flipped left to right
        [](int x, int y) { return p(x, 1 - y); },     // flipped top to bottom
        [](int x, int y) { return p(2 - x, 1 - y); }, // half a turn
        [](int x, int y) { return p(y, x); },         // transposed
        [](int x, int y) { return p(2 - y, x); },     // the top row shown on the left
        [](int x, int y) { return p(y, 1 - x); },     // the top row shown on the right
        [](int x, int y) { return p(2 - y, 1 - x); }, // transposed the other way
    };
    // Orientations 4 to 7 swap width and height, so the 3 by 2 picture comes out 2 by 3.
    for (int orientation = 0; orientation < 8; ++orientation) {
        const QImage upright = VlcPlayer::upright(stored, orientation);
        const bool turned = orientation >= 4;
        ASSERT_EQ(upright.size(), turned ? QSize(2, 3) : QSize(3, 2)) << orientation;
        for (int y = 0; y < upright.height(); ++y)
            for (int x = 0; x < upright.width(); ++x)
                EXPECT_EQ(upright.pixel(x, y), shown[std::size_t(orientation)](x, y))
                    << "orientation " << orientation << " at " << x << "," << y;
    }
}

class SnapshotControllerTest : public ControllerFixture {
protected:
    // The pictures folder and its config are both inside the temporary home, so no snapshot
    // touches the real user's folders.
    void SetUp() override {
        ControllerFixture::SetUp();
        env.set("HOME", QFile::encodeName(home.path()));
        env.set("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/.config"));
    }
    QString pictures() const { return home.path() + "/Pictures/Corvilo"; }
    QTemporaryDir home;
    // Declared after home, so it is destroyed first and restores the variables before the
    // directory is removed.
    Environment env;
};

// The play time 754567 gives the name holiday 00-12-34.567. Three calls yield only two files,
// because the second call comes while the first save is still running. Each saved name is both
// shown on the video and announced.
TEST_F(SnapshotControllerTest, SavesThePictureAtItsSizeAndSaysItsName) {
    makeFiles({"holiday.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("holiday.mp4")));
    engine()->length = 3000000;
    engine()->time = 754567;
    QImage picture(320, 180, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // A grab result is the picture and an error text; here the text is empty.
    engine()->grabbed = {picture, {}};
    playLogic->takeSnapshot();
    playLogic->takeSnapshot(); // dropped: the first is still being saved
    ASSERT_TRUE(waitFor([&] { return engine()->shownTexts.size() == 1; }, 2000, 5));
    playLogic->takeSnapshot();
    ASSERT_TRUE(waitFor([&] { return engine()->shownTexts.size() == 2; }, 2000, 5));
    EXPECT_EQ(QDir(pictures()).entryList(QDir::Files).size(), 2);
    const QStringList said = {"Snapshot saved: holiday 00-12-34.567.png",
                              "Snapshot saved: holiday 00-12-34.567 (2).png"};
    EXPECT_EQ(engine()->shownTexts, said);
    EXPECT_EQ(video.announced, said);
    const QImage saved(pictures() + "/holiday 00-12-34.567 (2).png", "PNG");
    EXPECT_EQ(saved.size(), QSize(320, 180));
    EXPECT_EQ(saved.pixel(0, 0), qRgb(255, 0, 0));
}

// With grabsLate, the grab for a.mp4 finishes only after b.mp4 is open, so its failure must show
// nothing for b. A grab asked for by b right after is saved and named after b.
TEST_F(SnapshotControllerTest, APictureAskedForOneFileIsNeverToldOverAnother) {
    makeFiles({"a.mp4", "b.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->grabsLate = true;
    engine()->grabbed = {QImage(), "the video shows no picture"};
    playLogic->takeSnapshot();
    ASSERT_TRUE(playLogic->openFile(pathOf("b.mp4")));
    engine()->finishGrab();
    processEvents();
    EXPECT_TRUE(holdsFor([&] { return engine()->shownTexts.isEmpty(); }, 200, 20))
        << engine()->shownTexts.join(' ').toStdString();
    // The new file takes pictures of its own at once.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    engine()->grabbed = {picture, {}};
    playLogic->takeSnapshot();
    engine()->finishGrab();
    ASSERT_TRUE(waitFor([&] { return engine()->shownTexts.size() == 1; }, 2000, 5));
    EXPECT_TRUE(engine()->shownTexts[0].startsWith("Snapshot saved: b "))
        << engine()->shownTexts[0].toStdString();
}

// The call with nothing open fails at once with the same message. The other two failures come from
// the sound-only file and from a grab that returns no picture. A third comes from a file standing
// where the Pictures folder should be.
TEST_F(SnapshotControllerTest, NoPictureOrNoFolderIsSaid) {
    const QString failed = "Could not save the snapshot";
    playLogic->takeSnapshot(); // nothing open
    EXPECT_EQ(video.announced, QStringList({failed}));

    makeFiles({"a.mp4"});
    ASSERT_TRUE(playLogic->openFile(pathOf("a.mp4")));
    engine()->time = 500;
    engine()->video = false; // sound alone
    playLogic->takeSnapshot();
    engine()->video = true;
    engine()->grabbed = {QImage(), "the video shows no picture"};
    playLogic->takeSnapshot();
    ASSERT_TRUE(waitFor([&] { return engine()->shownTexts.size() == 2; }, 2000, 5));
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    engine()->grabbed = {picture, {}};
    QFile blocker(home.path() + "/Pictures");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    playLogic->takeSnapshot();
    ASSERT_TRUE(waitFor([&] { return engine()->shownTexts.size() == 3; }, 2000, 5));
    EXPECT_EQ(engine()->shownTexts, QStringList({failed, failed, failed}));
}

} // namespace

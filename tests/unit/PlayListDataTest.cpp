/*
 * Tests for PlayListData and the platform folder helpers it relies on. The free-function cases
 * check which paths count as supported, how a file name and white-space separated words are split
 * out, which paths are readable files, and how a folder's entries are listed. The PlayListFolder
 * fixture gives each test its own temporary folder, filled through POSIX calls with regular files,
 * subfolders, symbolic links and FIFOs. The loadFolder tests then check which entries the list
 * keeps, their code-unit order, and the current index chosen from the path passed in. The last
 * tests cover addFile, setCurrent and removeAt, including indexes outside the list.
 */
#include "playback/PlayListData.h"
#include "Files.h"
#include "platform/FileSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gathers every entry's path in list order through count and pathAt, so a whole list can be
// compared with one EXPECT_EQ.
QStringList pathsOf(const PlayListData& list) {
    QStringList paths;
    for (int i = 0; i < list.count(); ++i)
        paths << list.pathAt(i);
    return paths;
}

// A temporary folder to fill with files, folders, links and FIFOs.
class PlayListFolder : public testing::Test {
protected:
    // A fatal failure in SetUp stops the test body, so no test works on a folder that was never
    // created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Only joins the folder and the name with '/'. Nothing checks that the entry exists, so tests
    // can also name missing paths.
    QString at(const QString& name) const { return dir.path() + u'/' + name; }

    // The :: prefix reaches the free makeFiles declared in Files.h, which this member of the same
    // name would otherwise hide.
    void makeFiles(const QStringList& names) const { ::makeFiles(dir.path(), names); }

    QStringList fullPaths(const QStringList& names) const {
        QStringList paths;
        for (const QString& name : names)
            paths << at(name);
        return paths;
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

// Support is decided from the text after the last '.', taken case-insensitively, containing "mp4"
// anywhere. That text may cross a '/', so "/x/clips.mp4/file" gives ".mp4/file", which is
// accepted.
TEST(PlayListSupport, AcceptsTextFromLastDotContainingMp4) {
    const struct {
        const char* path;
        bool supported;
    } cases[] = {
        {"/v/clip.mp4", true},
        {"/v/CLIP.MP4", true},
        {"/v/clip.mp4v", true},
        {"/v/clip.amp4", true},
        {"/v/clip.mp3", false},
        {"/v/clip", false},
        {"clip", false},
        {"", false},
        {"/x/clips.mp4/file", true}, // the last '.' may sit in a folder name
        {"/a.b/clip", false},
        {"/v/clip.mp4.txt", false}, // only the text from the LAST '.' counts
        {"/v/clip.txt/a.MP4", true},
    };
    // The list is empty, so the result here depends only on the path.
    PlayListData list;
    for (const auto& c : cases)
        EXPECT_EQ(list.isSupported(QString::fromUtf8(c.path)), c.supported) << c.path;
}

// A path ending in '/' yields an empty name, and so does an empty path.
TEST(FileNameOf, TakesTextAfterLastSlash) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"/a/b/clip.mp4", "clip.mp4"}, {"clip.mp4", "clip.mp4"}, {"/a/b/", ""}, {"/", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fileNameOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(SplitWords, AppendsEachWhiteSpaceSeparatedWord) {
    const struct {
        const char* text;
        QStringList words;
    } cases[] = {
        {"", {}},
        {" \t\n ", {}},
        {"mp4", {"mp4"}},
        {"  mp4 \t\n avi  mkv ", {"mp4", "avi", "mkv"}},
    };
    for (const auto& c : cases) {
        // Seeding the vector with "old" checks that words are appended, not replaced. The return
        // value is the new total size: the last case returns 4, which is "old" plus three words.
        std::vector<QString> words{QStringLiteral("old")};
        const int size = splitWords(QString::fromUtf8(c.text), words);
        EXPECT_EQ(size, c.words.size() + 1) << c.text;
        EXPECT_EQ(QStringList(words.begin(), words.end()), QStringList{"old"} + c.words) << c.text;
    }
}

TEST_F(PlayListFolder, ReadableFileIsOnlyARegularFile) {
    makeFiles({"clip.mp4"});
    // A symbolic link to a regular file counts as readable. A FIFO, a folder, a device and a
    // missing path do not.
    ASSERT_EQ(::symlink(at("clip.mp4").toUtf8().constData(), at("link.mp4").toUtf8().constData()),
              0);
    ASSERT_EQ(::mkfifo(at("pipe.mp4").toUtf8().constData(), 0644), 0);
    const struct {
        QString path;
        bool readable;
    } cases[] = {
        {at("clip.mp4"), true},
        {at("link.mp4"), true},
        {at("missing.mp4"), false},
        {dir.path(), false},
        {at("pipe.mp4"), false},
        {"/dev/null", false},
        {"", false},
        {at("clip.mp4") + QChar(u'\0') + "x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::isReadableFile(c.path), c.readable) << c.path.toStdString();
}

TEST_F(PlayListFolder, ListsEveryEntryWithItsDirectoryFlag) {
    makeFiles({"clip.mp4"});
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // Relative link targets are resolved from the link's own folder. A link to a folder is flagged
    // as a directory, while a broken link is not.
    ASSERT_EQ(::symlink("sub", at("dirlink").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("clip.mp4", at("filelink").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("nowhere", at("broken").toUtf8().constData()), 0);

    QMap<QString, bool> listed;
    // The listing includes "." and "..", each flagged as a directory.
    for (const platform::FolderItem& item : platform::listFolder(dir.path() + u'/'))
        listed.insert(item.name, item.isDirectory);
    const QMap<QString, bool> expected{
        {".", true},       {"..", true},        {"clip.mp4", false}, {"sub", true},
        {"dirlink", true}, {"filelink", false}, {"broken", false},
    };
    EXPECT_EQ(listed, expected);

    // A missing folder and a path naming a regular file both give an empty listing.
    EXPECT_TRUE(platform::listFolder(at("missing/")).empty());
    EXPECT_TRUE(platform::listFolder(at("clip.mp4")).empty());
}

TEST_F(PlayListFolder, SortsAcceptedFilesByCodeUnitsAndKeepsTheCurrentOne) {
    // U+1F600 is stored as D83D DE00, so it sorts before U+FF01 although its code point is
    // larger; "a.mp4" is a prefix of "a.mp4v" and goes first.
    const QStringList accepted{"A.MP4",
                               "a.mp4",
                               "a.mp4v",
                               "b.mp4",
                               "z.mp4",
                               QString::fromUtf8("\u00E9.mp4"),
                               QString::fromUtf8("\U0001F600.mp4"),
                               QString::fromUtf8("\uFF01.mp4")};
    makeFiles({"b.mp4", "notes.txt", QString::fromUtf8("\uFF01.mp4"), "song.mp3", "README",
               "a.mp4v", QString::fromUtf8("\U0001F600.mp4"), "z.mp4", "A.MP4",
               QString::fromUtf8("\u00E9.mp4"), "a.mp4"});

    PlayListData list;
    // loadFolder is given a file inside the folder and returns how many entries it kept. b.mp4 is
    // fourth in code-unit order, so it becomes current at index 3.
    EXPECT_EQ(list.loadFolder(at("b.mp4")), accepted.size());
    EXPECT_EQ(pathsOf(list), fullPaths(accepted));
    EXPECT_EQ(list.currentIndex(), 3);
    EXPECT_EQ(list.pathAt(list.currentIndex()), at("b.mp4"));
}

// "B.mp4" goes before "a.mp4" by code units but after it when letter case is ignored. The
// files are made in both orders, so the check holds however the folder lists them.
TEST(PlayListOrder, UpperCaseGoesBeforeLowerCaseWhateverTheListingOrder) {
    // Each order of creation gets its own fresh folder, so the folder's listing order cannot
    // decide the result.
    for (const QStringList& made : {QStringList{"B.mp4", "a.mp4"}, QStringList{"a.mp4", "B.mp4"}}) {
        SCOPED_TRACE(made.join(u' ').toStdString());
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        makeFiles(folder.path(), made);
        PlayListData list;
        EXPECT_EQ(list.loadFolder(folder.filePath("a.mp4")), 2);
        // 'B' (0x42) sorts before 'a' (0x61).
        EXPECT_EQ(pathsOf(list), QStringList({folder.filePath("B.mp4"), folder.filePath("a.mp4")}));
        EXPECT_EQ(list.currentIndex(), 1);
    }
}

TEST_F(PlayListFolder, LeavesOutHiddenFilesFoldersAndSpecialFiles) {
    makeFiles({"clip.mp4", ".hidden.mp4", "target.txt"});
    QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir("x.mp4"));
    ASSERT_TRUE(folder.mkdir(".cache.mp4"));
    ASSERT_EQ(::symlink("x.mp4", at("dirlink.mp4").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("target.txt", at("filelink.mp4").toUtf8().constData()), 0);
    ASSERT_EQ(::symlink("nowhere", at("broken.mp4").toUtf8().constData()), 0);
    // Opening a FIFO for reading would block until a writer came.
    ASSERT_EQ(::mkfifo(at("pipe.mp4").toUtf8().constData(), 0644), 0);

    PlayListData list;
    // Only clip.mp4 and filelink.mp4 are kept. filelink.mp4 is accepted by its own name even
    // though its target is a .txt file. The hidden file, both folders, the link to a folder, the
    // broken link and the FIFO are all left out.
    EXPECT_EQ(list.loadFolder(at("clip.mp4")), 2);
    EXPECT_EQ(pathsOf(list), fullPaths({"clip.mp4", "filelink.mp4"}));
    EXPECT_EQ(list.currentIndex(), 0);
}

// Big enough for the readability checks to be shared out, with rejects spread through it.
TEST_F(PlayListFolder, LargeFolderKeepsEveryAcceptedFileOnce) {
    QStringList names;
    QStringList accepted;
    // Where i % 7 == 3 the name becomes a FIFO, else where i % 11 == 5 it becomes a folder. For
    // example, i = 3 is a FIFO and i = 16 is a folder. Every i also adds a .txt file that the list
    // must reject. The four-digit padding makes code-unit order match numeric order.
    for (int i = 0; i < 1200; ++i) {
        const QString name = QStringLiteral("clip%1.mp4").arg(i, 4, 10, QChar(u'0'));
        if (i % 7 == 3) {
            ASSERT_EQ(::mkfifo(at(name).toUtf8().constData(), 0644), 0);
        } else if (i % 11 == 5) {
            ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        } else {
            names << name;
            accepted << name;
        }
        names << QStringLiteral("note%1.txt").arg(i);
    }
    makeFiles(names);

    PlayListData list;
    // The last accepted file is the one passed in, so it is current at index size - 1.
    EXPECT_EQ(list.loadFolder(at(accepted.last())), accepted.size());
    EXPECT_EQ(pathsOf(list), fullPaths(accepted));
    EXPECT_EQ(list.currentIndex(), accepted.size() - 1);
}

TEST_F(PlayListFolder, CurrentNeedsTheExactLetterCase) {
    makeFiles({"A.MP4", "a.mp4"});
    PlayListData list;
    // "A.mp4" matches neither file exactly, yet both files are still listed and no entry becomes
    // current.
    EXPECT_EQ(list.loadFolder(at("A.mp4")), 2);
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST_F(PlayListFolder, SingleFileIsTheCurrentEntry) {
    makeFiles({"only.mp4"});
    PlayListData list;
    EXPECT_EQ(list.loadFolder(at("only.mp4")), 1);
    EXPECT_EQ(list.currentIndex(), 0);
    EXPECT_EQ(list.pathAt(0), at("only.mp4"));
}

TEST_F(PlayListFolder, UnusablePathClearsTheList) {
    makeFiles({"a.mp4", "b.mp4"});
    // A relative name, a path in a missing folder and an empty path each clear a list that already
    // held two files.
    const QString cases[] = {"a.mp4", at("missing/a.mp4"), ""};
    for (const QString& path : cases) {
        PlayListData list;
        ASSERT_EQ(list.loadFolder(at("a.mp4")), 2);
        EXPECT_EQ(list.loadFolder(path), 0) << path.toStdString();
        EXPECT_EQ(list.count(), 0) << path.toStdString();
        EXPECT_EQ(list.currentIndex(), -1) << path.toStdString();
    }
}

TEST_F(PlayListFolder, AddFileTakesOnlyReadableSupportedFiles) {
    makeFiles({"a.mp4", "b.txt"});
    PlayListData list;
    // addFile returns the index the file went in at, or -1 when the file is unsupported or
    // unreadable.
    EXPECT_EQ(list.addFile(at("a.mp4"), 0), 0);
    EXPECT_EQ(list.addFile(at("b.txt"), 0), -1);
    EXPECT_EQ(list.addFile(at("missing.mp4"), 0), -1);
    EXPECT_EQ(list.addFile(at("a.mp4"), 1), 1);
    EXPECT_EQ(list.count(), 2);
    // After the two accepted adds, the entry at index 1 is current.
    EXPECT_EQ(list.currentIndex(), 1);
}

TEST_F(PlayListFolder, IndexOperationsOutOfRangeAreHarmless) {
    makeFiles({"a.mp4", "b.mp4", "c.mp4"});
    PlayListData list;
    ASSERT_EQ(list.loadFolder(at("b.mp4")), 3);
    // -1 and 3 lie just outside the three entries, so nothing may change and pathAt must return an
    // empty string.
    for (int index : {-1, 3}) {
        EXPECT_EQ(list.pathAt(index), QString()) << index;
        list.setCurrent(index);
        list.removeAt(index);
        EXPECT_EQ(list.count(), 3) << index;
        EXPECT_EQ(list.currentIndex(), 1) << index;
    }
    EXPECT_EQ(pathsOf(list), fullPaths({"a.mp4", "b.mp4", "c.mp4"}));
}

TEST_F(PlayListFolder, SetCurrentMarksOnlyOneEntry) {
    makeFiles({"a.mp4", "b.mp4", "c.mp4"});
    PlayListData list;
    ASSERT_EQ(list.loadFolder(at("a.mp4")), 3);
    list.setCurrent(2);
    EXPECT_EQ(list.currentIndex(), 2);
    list.removeAt(2);
    // Removing the current entry leaves no entry current.
    EXPECT_EQ(list.currentIndex(), -1); // the old current flag was cleared, not left behind
}

TEST_F(PlayListFolder, RemovingBeforeTheCurrentKeepsItsFile) {
    makeFiles({"a.mp4", "b.mp4", "c.mp4"});
    PlayListData list;
    ASSERT_EQ(list.loadFolder(at("c.mp4")), 3);
    // Removing an entry before the current one shifts the current index down from 2 to 1, and it
    // still points at c.mp4.
    list.removeAt(0);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.pathAt(list.currentIndex()), at("c.mp4"));
    EXPECT_EQ(pathsOf(list), fullPaths({"b.mp4", "c.mp4"}));
}

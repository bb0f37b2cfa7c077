/*
 * Checks that platform::pathFromBytes and platform::pathBytes give back every byte of a name, and
 * that platform::pathForDisplay shows each byte it cannot decode as U+FFFD. Also checks that a
 * file whose name is not UTF-8 can be read and listed by PlayListData, and that
 * platform::absolutePath prefixes only relative paths.
 */
#include "platform/PathBytes.h"
#include "platform/FileSystem.h"
#include "playback/PlayListData.h"

#include "NamedCases.h"

#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namedcases::PrintTo;

struct NameBytes {
    const char* name;
    QByteArray bytes;
    QString shown;
};

class PathBytesTest : public ::testing::TestWithParam<NameBytes> {};

TEST_P(PathBytesTest, KeepsEveryByteAndShowsUndecodableOnesAsReplacements) {
    const NameBytes& c = GetParam();
    const QString path = platform::pathFromBytes(c.bytes);
    EXPECT_EQ(platform::pathBytes(path), c.bytes);
    EXPECT_EQ(platform::pathForDisplay(path), c.shown);
}

// There is one replacement per rejected byte: the two-byte cut sequence gives two, the three-byte
// encoded surrogate three, and the four bytes past Unicode four.
const QString bad(QChar::ReplacementCharacter);

INSTANTIATE_TEST_SUITE_P(
    Names, PathBytesTest,
    ::testing::Values(
        NameBytes{"ascii", "/tmp/clip.mp4", "/tmp/clip.mp4"},
        NameBytes{"utf8", "/tmp/vid\xc3\xa9o \xe2\x82\xac.mp4", u"/tmp/vidéo €.mp4"_qs},
        NameBytes{"astral", "\xf0\x9f\x98\x80.mp4", u"😀.mp4"_qs},
        NameBytes{"latin1", "caf\xe9.mp4", "caf" + bad + ".mp4"},
        NameBytes{"astralThenLatin1", "\xf0\x9f\x98\x80\xe9", u"😀"_qs + bad},
        NameBytes{"loneContinuation", "a\x80z", "a" + bad + "z"},
        NameBytes{"cutSequence", "a\xe2\x82", "a" + bad + bad},
        NameBytes{"overlong", "\xc0\xaf", bad + bad},
        NameBytes{"encodedSurrogate", "\xed\xa0\x80", bad + bad + bad},
        NameBytes{"pastUnicode", "\xf4\x90\x80\x80", bad + bad + bad + bad},
        // U+FEFF is an ordinary character in a name, not a byte order mark.
        NameBytes{"byteOrderMark",
                  "\xef\xbb\xbf"
                  "clip.mp4",
                  u"\uFEFFclip.mp4"_qs},
        NameBytes{"byteOrderMarkAfterKeptByte", "\xf6\xef\xbb\xbf", bad + u"\uFEFF"_qs},
        NameBytes{"everyHighByte",
                  [] {
                      // Here the 128 bytes 0x80 to 0xFF come in order, and no lead byte is
                      // followed by a continuation byte. Each byte therefore shows as its own
                      // replacement, 128 in all.
                      QByteArray all;
                      for (int b = 0x80; b <= 0xFF; ++b)
                          all += static_cast<char>(b);
                      return all;
                  }(),
                  QString(0x80, QChar::ReplacementCharacter)}),
    caseName);

TEST(PathBytesFolder, NameThatIsNotUtf8IsListedReadAndCurrent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    for (const QByteArray& name : {QByteArray("a.mp4"), QByteArray("caf\xe9.mp4")}) {
        // The name goes to open as raw bytes, so the non-UTF-8 one is created exactly as written.
        const int fd = ::open((folder + name).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const QString latin1 = platform::pathFromBytes(folder + "caf\xe9.mp4");
    EXPECT_TRUE(platform::isReadableFile(latin1));
    // The name as the locale's decoding would give it names no file.
    EXPECT_FALSE(platform::isReadableFile(platform::pathForDisplay(latin1)));

    PlayListData list;
    // loadFolder counts both files, puts the given one second after a.mp4, and makes it current.
    ASSERT_EQ(list.loadFolder(latin1), 2);
    EXPECT_EQ(list.pathAt(1), latin1);
    EXPECT_EQ(list.currentIndex(), 1);
    ::unlink((folder + "caf\xe9.mp4").constData()); // the toolkit's clean-up cannot name it
}

TEST(AbsolutePath, PutsTheWorkingFolderBeforeARelativePath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The working folder is saved and restored at the end so later tests see it unchanged.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    // The folder is read back after the change, so the expectations use it as QDir reports it.
    const QString working = QDir::currentPath();
    // A relative path is only prefixed, not cleaned, so "sub/.." stays as it is. An absolute path
    // and the empty string come back unchanged.
    const struct {
        QString path;
        QString absolute;
    } cases[] = {
        {"clip.mp4", working + "/clip.mp4"},
        {"-dash.mp4", working + "/-dash.mp4"},
        {"sub/../clip.mp4", working + "/sub/../clip.mp4"},
        {"/tmp/clip.mp4", "/tmp/clip.mp4"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::absolutePath(c.path), c.absolute) << c.path.toStdString();
    QDir::setCurrent(before);
}

} // namespace

/*
 * Installs the build tree into a temporary DESTDIR before each test and checks the result as a
 * desktop would find it. The checks cover the command and its library, the desktop entry, the
 * icons and metainfo, the manual page and changelog, and the version each one shows. Outside
 * validators judge the desktop entry and the metainfo. Small helpers turn a tool's run into either
 * its output or its complaints.
 */
#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace e2e {
namespace {

// The application id that names both the desktop entry file and the metainfo file.
const QString appId = QStringLiteral("com.example.ostrela.corvilo");

// `cmake --install` of the build tree into a temporary DESTDIR under the prefix /usr.
class InstallTest : public DesktopTest {
protected:
    void SetUp() override {
        DesktopTest::SetUp();
        ASSERT_TRUE(dest.isValid());
        QProcess cmake;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // DESTDIR puts the install under the temporary folder while the paths written inside it
        // still read /usr.
        env.insert(QStringLiteral("DESTDIR"), dest.path());
        cmake.setProcessEnvironment(env);
        // Merged channels let the assertion below print all of cmake's output when the install
        // fails.
        cmake.setProcessChannelMode(QProcess::MergedChannels);
        cmake.start(QStringLiteral("cmake"),
                    {QStringLiteral("--install"), QStringLiteral(CORVILO_BUILD_DIR),
                     QStringLiteral("--prefix"), QStringLiteral("/usr")});
        ASSERT_TRUE(cmake.waitForFinished(60000));
        ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
    }

    // usr("bin/corvilo") is the file at <dest>/usr/bin/corvilo; usr({}) is the usr folder itself.
    QString usr(const QString& path) const { return dest.filePath(QStringLiteral("usr/") + path); }

    // Runs a validator on an installed file; its complaints when it fails.
    static std::optional<QString> complaints(const QString& program, const QStringList& args) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(program, args);
        // A tool still running after 30 s returns a message of its own instead of its output.
        if (!tool.waitForFinished(30000))
            return QStringLiteral("%1 did not finish").arg(program);
        // Only a normal exit with code 0 passes; a crash or any other exit code returns the tool's
        // merged output.
        if (tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
            return std::nullopt;
        return QString::fromUtf8(tool.readAll());
    }

    QTemporaryDir dest;
};

// The keys of a desktop entry's main group.
QHash<QString, QString> desktopEntry(const QString& path) {
    QHash<QString, QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    // Lines before the first group header and every line of another group are left out, a repeated
    // key keeps its last value, and a file that cannot be opened gives an empty hash.
    bool inMain = false;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.startsWith(u'['))
            inMain = line == QStringLiteral("[Desktop Entry]");
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines with no = and lines that start with one.
        if (inMain && eq > 0)
            keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

TEST_F(InstallTest, FilesAreWhereTheDesktopLooksForThem) {
    // The command on PATH leads to the program, which has the advertising library beside it.
    const QFileInfo command(usr(QStringLiteral("bin/corvilo")));
    ASSERT_TRUE(command.exists());
    // canonicalFilePath follows any symbolic link, so program is the real file the command leads
    // to.
    const QFileInfo program(command.canonicalFilePath());
    EXPECT_TRUE(program.isExecutable());
    // Canonical paths on both sides keep a linked temporary folder from spoiling the match.
    EXPECT_TRUE(program.canonicalFilePath().startsWith(QDir(dest.path()).canonicalPath()))
        << "the command must lead into the installed tree";
    EXPECT_TRUE(QFileInfo::exists(program.dir().filePath(QStringLiteral("libads.so"))));

    const QString desktopFile = usr(QStringLiteral("share/applications/%1.desktop").arg(appId));
    const QHash<QString, QString> entry = desktopEntry(desktopFile);
    // Exec must be one program name and one field code, as in "corvilo %F"; a missing Exec splits
    // to one empty part and fails the count.
    const QStringList exec = entry.value(QStringLiteral("Exec")).split(u' ');
    ASSERT_EQ(exec.size(), 2);
    EXPECT_TRUE(QFileInfo::exists(usr(QStringLiteral("bin/") + exec[0])));
    EXPECT_TRUE(exec[1] == QStringLiteral("%f") || exec[1] == QStringLiteral("%F"));
    EXPECT_TRUE(entry.value(QStringLiteral("MimeType")).split(u';').contains("video/mp4"));
    EXPECT_TRUE(entry.value(QStringLiteral("Categories")).split(u';').contains("Video"));
    const QString icon = entry.value(QStringLiteral("Icon"));
    ASSERT_FALSE(icon.isEmpty());
    // Each size must have its own PNG of exactly that size; a missing file loads as an empty image
    // and fails.
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QImage image(
            usr(QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(icon)));
        EXPECT_EQ(image.size(), QSize(size, size)) << "icon " << size;
    }

    const QString metainfo = usr(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId));
    EXPECT_EQ(complaints(QStringLiteral("desktop-file-validate"), {desktopFile}), std::nullopt);
    EXPECT_EQ(complaints(QStringLiteral("appstreamcli"),
                         {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}),
              std::nullopt);
    // The tree as a whole: the metainfo finds its desktop entry and its icons.
    EXPECT_EQ(complaints(QStringLiteral("appstreamcli"),
                         {QStringLiteral("validate-tree"), QStringLiteral("--no-net"), usr({})}),
              std::nullopt);
}

// A tool's standard output, or nothing when it failed.
QString outputOf(const QString& program, const QStringList& args) {
    QProcess tool;
    tool.start(program, args);
    // A timeout, a crash or a nonzero exit gives an empty string, which fails each comparison that
    // follows.
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit ||
        tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// The version is the project's wherever it is shown: the command, the manual page, the
// newest entries of the changelog and the metainfo, and the package README.md installs.
TEST_F(InstallTest, EveryPlaceGivesTheProjectVersion) {
    const QString version = QStringLiteral(CORVILO_VERSION);
    // The whole standard output must be the one line, newline included.
    EXPECT_EQ(outputOf(usr(QStringLiteral("bin/corvilo")), {QStringLiteral("--version")}),
              QStringLiteral("Corvilo %1\n").arg(version));

    const QString manual =
        outputOf(QStringLiteral("gzip"),
                 {QStringLiteral("-dc"), usr(QStringLiteral("share/man/man1/corvilo.1.gz"))});
    // Only the manual's first line, its .TH header, is checked.
    EXPECT_TRUE(manual.section(u'\n', 0, 0).startsWith(QStringLiteral(".TH CORVILO 1 ")));
    EXPECT_TRUE(manual.section(u'\n', 0, 0).contains(QStringLiteral("\"Corvilo %1\"").arg(version)))
        << manual.section(u'\n', 0, 0).toStdString();
    const QString changelog =
        outputOf(QStringLiteral("gzip"),
                 {QStringLiteral("-dc"), usr(QStringLiteral("share/doc/corvilo/changelog.gz"))});
    EXPECT_TRUE(changelog.startsWith(QStringLiteral("corvilo (%1) ").arg(version)))
        << changelog.section(u'\n', 0, 0).toStdString();

    QFile metainfo(usr(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(appId)));
    ASSERT_TRUE(metainfo.open(QIODevice::ReadOnly));
    // Only the first release element in the file is compared; if there is none, captured(1) is
    // empty and the check fails.
    const auto release = QRegularExpression(QStringLiteral("<release version=\"([^\"]*)\""))
                             .match(QString::fromUtf8(metainfo.readAll()));
    EXPECT_EQ(release.captured(1), version);

    QFile readme(QStringLiteral(CORVILO_SOURCE_DIR "/README.md"));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(readme.readAll());
    int named = 0;
    // Every package name the README shows must carry the version, and named makes sure at least
    // one is shown.
    for (const auto& package :
         QRegularExpression(QStringLiteral("corvilo_([^_\\s]*)_amd64\\.deb")).globalMatch(text)) {
        EXPECT_EQ(package.captured(1), version);
        ++named;
    }
    EXPECT_GT(named, 0) << "README.md names no package";
}

TEST_F(InstallTest, TheInstalledProgramPlaysAndClosesThroughItsOwnLibrary) {
    // Runs the installed command, not the one in the build tree.
    expectPlaysAndClosesThroughItsOwnLibrary(usr(QStringLiteral("bin/corvilo")));
}

} // namespace
} // namespace e2e

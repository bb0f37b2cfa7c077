#include "Desktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

namespace e2e {
namespace {

const QString releaseDir = QStringLiteral(CORVILO_RELEASE_DIR);
const QString packageFile = releaseDir + QStringLiteral("/corvilo_" CORVILO_VERSION "_amd64.deb");

struct ToolRun {
    int code = -1;
    QString out; // standard output and error together
};

ToolRun run(const QString& program, const QStringList& args, int timeoutMs = 120000) {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, args);
    ToolRun result;
    if (tool.waitForFinished(timeoutMs) && tool.exitStatus() == QProcess::NormalExit)
        result.code = tool.exitCode();
    result.out = QString::fromUtf8(tool.readAll());
    return result;
}

#ifdef CORVILO_SANITIZED
// A sanitized tree has no release tree, and its test libraries would stop the unsanitized
// packaged program: the unsanitized run checks the package.
constexpr bool packageChecked = false;
#else
constexpr bool packageChecked = true;
#endif

// The package of the release tree that ./test builds with README.md's settings, made with
// its `package` target once a run by the ctest fixture make_package.
class PackageTest : public DesktopTest {
protected:
    void SetUp() override {
        if (!packageChecked)
            GTEST_SKIP() << "the package is checked by the unsanitized tests";
        DesktopTest::SetUp();
        ASSERT_TRUE(QFileInfo::exists(packageFile))
            << packageFile.toStdString() << " is missing: ctest's fixture make_package makes it";
    }

    static QString field(const QString& name) {
        return run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), packageFile, name})
            .out.trimmed();
    }
};

TEST_F(PackageTest, ControlFieldsNameThePlayerAndWhatItNeeds) {
    EXPECT_EQ(field(QStringLiteral("Package")), QStringLiteral("corvilo"));
    EXPECT_EQ(field(QStringLiteral("Version")), QStringLiteral(CORVILO_VERSION));
    EXPECT_EQ(field(QStringLiteral("Architecture")), QStringLiteral("amd64"));
    EXPECT_EQ(field(QStringLiteral("Section")), QStringLiteral("video"));
    const QString depends = field(QStringLiteral("Depends"));
    // From the binaries, and what the libraries load at run time.
    for (const char* needed : {"libvlc5", "libqt6widgets6", "libsqlite3-0", "libswscale6",
                               "libxcb-shm0", "vlc-plugin-base", "vlc-plugin-video-output",
                               "libvlc-bin", "qt6-qpa-plugins"})
        EXPECT_TRUE(depends.contains(QLatin1String(needed)))
            << needed << " in " << depends.toStdString();
}

TEST_F(PackageTest, HoldsWhatTheInstallInstallsAndItsDocuments) {
    const QString list = run(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), packageFile}).out;
    for (const char* path :
         {"./usr/libexec/corvilo/corvilo", "./usr/libexec/corvilo/libads.so",
          "./usr/bin/corvilo -> ../libexec/corvilo/corvilo",
          "./usr/share/applications/com.example.ostrela.corvilo.desktop",
          "./usr/share/metainfo/com.example.ostrela.corvilo.metainfo.xml",
          "./usr/share/icons/hicolor/16x16/apps/com.example.ostrela.corvilo.png",
          "./usr/share/icons/hicolor/256x256/apps/com.example.ostrela.corvilo.png",
          "./usr/share/doc/corvilo/copyright", "./usr/share/doc/corvilo/changelog.gz",
          "./usr/share/man/man1/corvilo.1.gz"})
        EXPECT_TRUE(list.contains(QLatin1String(path))) << path << " missing from\n"
                                                        << list.toStdString();
    for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("d")) ||
                    line.contains(QStringLiteral(" ./usr/")))
            << line.toStdString();
        EXPECT_TRUE(line.contains(QStringLiteral("root/root"))) << line.toStdString();
    }
}

TEST_F(PackageTest, LintianFindsNothingToWarnAbout) {
    const ToolRun lintian = run(QStringLiteral("lintian"), {QStringLiteral("--fail-on"),
                                                            QStringLiteral("error"), packageFile});
    EXPECT_EQ(lintian.code, 0) << lintian.out.toStdString();
    for (const QString& line : lintian.out.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_FALSE(line.startsWith(QStringLiteral("E:")) || line.startsWith(QStringLiteral("W:")))
            << line.toStdString();
}

// Unpacked as dpkg would, the program plays and, at its close, loads its own advertising
// library: one that refuses the close keeps it open.
TEST_F(PackageTest, TheUnpackedProgramPlaysAndClosesThroughItsOwnLibrary) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_EQ(
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), packageFile, root.path()}).code, 0);
    expectPlaysAndClosesThroughItsOwnLibrary(root.filePath(QStringLiteral("usr/bin/corvilo")));
}

} // namespace
} // namespace e2e

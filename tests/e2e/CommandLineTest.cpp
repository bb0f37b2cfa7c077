/*
 * Runs the player binary as a child process to check its command line: --help and --version answer
 * on standard output and end with code 0 without a display, a write of either answer that fails
 * ends with code 1 and a message on standard error, and other arguments, even option-shaped ones,
 * are opened as files. Each suite is driven by a table of cases named through caseName. The file
 * cases start a full player in a temporary folder that holds copies of a clip under option-like
 * names.
 */
#include "Desktop.h"
#include "Files.h"
#include "NamedCases.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <unistd.h>

namespace e2e {
namespace {

using namedcases::PrintTo;

// --help and --version answer on standard output, without a display.
struct Answer {
    const char* name;
    const char* option;
    const char* starts; // what the output starts with
    // When false, only the start is compared, and the help text must also name the keys and the
    // settings file.
    bool whole;         // the output is exactly that
};

class AnswerTest : public ::testing::TestWithParam<Answer> {};

TEST_P(AnswerTest, PrintsAndEndsWithoutADisplay) {
    // With both display variables gone, a program that needed a display could not show one, so a
    // clean exit shows the answer comes first.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.start(playerPath(), {QString::fromLatin1(GetParam().option)});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    const QByteArray out = program.readAllStandardOutput();
    if (GetParam().whole) {
        EXPECT_EQ(out, QByteArray(GetParam().starts));
    } else {
        EXPECT_TRUE(out.startsWith(GetParam().starts)) << out.toStdString();
        EXPECT_TRUE(out.contains("Page Up, Page Down")) << "the keys";
        EXPECT_TRUE(out.contains("corvilo/registry.db")) << "where settings live";
    }
    // Standard error must stay empty on success.
    EXPECT_TRUE(program.readAllStandardError().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Options, AnswerTest,
    ::testing::Values(Answer{"Help", "--help", "Usage: corvilo [FILE]\n", false},
                      Answer{"Version", "--version", "Corvilo " CORVILO_VERSION "\n", true}),
    caseName);

// An answer that could not be written is a failure, said on standard error.
struct LostAnswer {
    const char* name;
    const char* option;
    // When true, the child closes its standard output before exec, so the write fails with a bad
    // descriptor; otherwise /dev/full makes it fail with no space left.
    bool closed; // standard output closed, else the full device
    const char* complaint;
};

class LostAnswerTest : public ::testing::TestWithParam<LostAnswer> {};

TEST_P(LostAnswerTest, FailsAndSaysWhy) {
    QProcess program;
    if (GetParam().closed)
        program.setChildProcessModifier([] { ::close(STDOUT_FILENO); });
    else
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
    program.start(playerPath(), {QString::fromLatin1(GetParam().option)});
    ASSERT_TRUE(program.waitForFinished(10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 1);
    // Compared byte for byte, including the system's error text and the final newline.
    EXPECT_EQ(program.readAllStandardError(), QByteArray(GetParam().complaint));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, LostAnswerTest,
    ::testing::Values(LostAnswer{"HelpToAFullDevice", "--help", false,
                                 "corvilo: cannot write the help text: No space left on device\n"},
                      LostAnswer{"VersionToAFullDevice", "--version", false,
                                 "corvilo: cannot write the version: No space left on device\n"},
                      LostAnswer{"HelpToAClosedOutput", "--help", true,
                                 "corvilo: cannot write the help text: Bad file descriptor\n"},
                      LostAnswer{"VersionToAClosedOutput", "--version", true,
                                 "corvilo: cannot write the version: Bad file descriptor\n"}),
    caseName);

// Everything else names a file, given relative to the working folder that holds the clips.
struct FileArgs {
    const char* name;
    QStringList args;
    // Null means the case expects the refusal dialog titled "Corvilo" instead of a playing title.
    const char* title; // null: "Could not load the file"
};

class FileArgsTest : public CaseTest<DesktopTest, FileArgs> {
protected:
    // A fresh folder for each test, holding the clip copies and the plain file named --help.
    QTemporaryDir dir;
};

TEST_P(FileArgsTest, NameTheFileToPlay) {
    ASSERT_TRUE(dir.isValid());
    // Three copies of long.mp4 under option-shaped names; an empty result from copyInto fails the
    // test.
    for (const char* name : {"--help.mp4", "-platform.mp4", "--version.mp4"})
        ASSERT_FALSE(
            copyInto(dir.path(), clipPath(QStringLiteral("long.mp4")), QString::fromLatin1(name))
                .isEmpty());
    // A file literally named --help that is not an mp4, so opening it must bring up the refusal
    // dialog.
    ASSERT_FALSE(makeFiles(dir.path(), {QStringLiteral("--help")}).isEmpty());
    Launch launch{GetParam().args};
    // Relative names in the arguments resolve against this folder.
    launch.workingDir = dir.path();
    ASSERT_TRUE(start(launch));
    if (GetParam().title != nullptr) {
        EXPECT_TRUE(player->waitForTitle(QString::fromLatin1(GetParam().title), 3000))
            << player->title().toStdString();
    } else {
        // Not an mp4 file, so it is refused: but as a file, not as the option.
        EXPECT_TRUE(player->waitForDialog(QStringLiteral("Corvilo"), 3000));
    }
}

// For example, "--" then "--help": the double dash ends the options, so --help names the plain
// file, which is refused, rather than printing the help.
INSTANTIATE_TEST_SUITE_P(
    Arguments, FileArgsTest,
    ::testing::Values(FileArgs{"DoubleDashThenAnOptionsName", {"--", "--help"}, nullptr},
                      FileArgs{"DoubleDashThenAFile", {"--", "--help.mp4"}, "Corvilo - --help.mp4"},
                      FileArgs{
                          "LikeAnOptionButLonger", {"--version.mp4"}, "Corvilo - --version.mp4"},
                      FileArgs{"LikeAToolkitOption", {"-platform.mp4"}, "Corvilo - -platform.mp4"}),
    caseName);

} // namespace
} // namespace e2e

/*
 * Turns the arguments into an action and a path, and writes the help and version texts. Only
 * argv[1] is tested as an option, and the rest is joined into one path. printAnswer returns the
 * exit code and names any failed write on standard error.
 */
#include "app/CommandLine.h"

#include "platform/PathBytes.h"
#include "platform/Registry.h"
#include "res/Product.h"
#include "res/Usage.h"

#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstring>

CommandLine parseCommandLine(int argc, char* argv[]) {
    // With no arguments, first is "", so neither option matches and play gets an empty file.
    const char* first = argc > 1 ? argv[1] : "";
    if (std::strcmp(first, "--help") == 0)
        return {CommandLine::Action::help, {}};
    if (std::strcmp(first, "--version") == 0)
        return {CommandLine::Action::version, {}};
    // Example: "corvilo -- -a b" joins from index 2 into "-a b"; "corvilo a b" joins from index 1
    // into "a b".
    return {CommandLine::Action::play,
            commandLineOf(argc, argv, std::strcmp(first, "--") == 0 ? 2 : 1)};
}

QString commandLineOf(int argc, char* argv[], int first) {
    // The arguments are the file system's bytes; decoding them by the locale could lose some.
    QStringList args;
    // When first is at or past argc, the list stays empty and the result is an empty string.
    for (int i = first; i < argc; ++i)
        args << platform::pathFromBytes(argv[i]);
    return args.join(u' ');
}

QString usageText() {
    QString text = QStringLiteral(
        "Usage: corvilo [FILE]\n"
        "       corvilo -- FILE\n"
        "       corvilo --help | --version\n"
        "\n"
        "Plays FILE, an mp4 file, in the Corvilo window, and the other mp4 files of its\n"
        "folder with Previous and Next. When Corvilo is already running, that copy plays\n"
        "the file. All arguments together name the one file; after -- they do even when\n"
        "they start with -.\n"
        "\n"
        "Keys:\n");
    // The negative width pads each key column to 20 characters on the left side, so the
    // descriptions line up.
    for (const UsageKey& key : usageKeys())
        text += QStringLiteral("  %1%2\n")
                    .arg(QString::fromLatin1(key.keys), -20)
                    .arg(QString::fromLatin1(key.does));
    text += QStringLiteral("\nSettings: %1\n"
                           "  the window's place when it was last closed; delete it to start\n"
                           "  with the centred window again.\n")
                .arg(platform::registryPath());
    return text;
}

QString versionText() {
    return QString::fromUtf16(product::displayName) + u' ' + QString::fromUtf16(product::version) +
           u'\n';
}

int printAnswer(const QString& text, const char* what) {
    // Buffered output fails only at the flush: a full disk, a closed or unwritable
    // descriptor. A text that did not arrive is no success.
    int error = 0;
    if (std::fputs(text.toLocal8Bit().constData(), stdout) < 0)
        error = errno;
    // The flush's errno is kept only when fputs has not already failed, so the first cause is the
    // one reported.
    if (std::fflush(stdout) != 0 && error == 0)
        error = errno;
    // ferror catches a stream error that neither call above reported; EIO is then given as the
    // reason.
    if (error == 0 && std::ferror(stdout))
        error = EIO;
    if (error == 0)
        return 0;
    std::fprintf(stderr, "corvilo: cannot write %s: %s\n", what, std::strerror(error));
    return 1;
}

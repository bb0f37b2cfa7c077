// File names from outside: a URI from the session bus (an open request) and the program's
// arguments; and any path, written as a URI, read back as the same bytes.

#include "Check.h"

#include "app/CommandLine.h"
#include "platform/FileUri.h"
#include "platform/PathBytes.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

using namespace platform;

namespace {

// The path's bytes as a file URI, as the player writes it for others.
QString uriOf(const QByteArray& bytes) {
    return uriFromLocalFile(pathFromBytes(bytes));
}

// The same as text the way some desktop programs write it: characters as they are, only what
// a URI cannot hold as text escaped (bytes of no character, '%', '?' and '#').
QString textUriOf(const QByteArray& bytes) {
    const QString path = pathFromBytes(bytes);
    QString uri = QStringLiteral("file://localhost");
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path[i];
        if (c.isHighSurrogate() && i + 1 < path.size() && path[i + 1].isLowSurrogate()) {
            uri += path.mid(i, 2);
            ++i;
        } else if (c.isLowSurrogate() || c == u'%' || c == u'?' || c == u'#') {
            const QByteArray byte = c.isLowSurrogate() ? QByteArray(1, char(c.unicode() - 0xDC00))
                                                       : QByteArray(1, char(c.unicode()));
            uri += u'%' + QString::fromLatin1(byte.toHex().toUpper());
        } else {
            uri += c;
        }
    }
    return uri;
}

void checkUri(QStringView uri) {
    const auto path = localFileFromUri(uri);
    if (!path)
        return;
    const QByteArray bytes = pathBytes(*path);
    // An absolute local path without NUL, whose bytes name it exactly.
    FUZZ_CHECK(bytes.startsWith('/'));
    FUZZ_CHECK(!bytes.contains('\0'));
    FUZZ_CHECK(pathFromBytes(bytes) == *path);
    // The same file, written out again, is read the same way.
    const auto again = localFileFromUri(uriOf(bytes));
    FUZZ_CHECK(again && *again == *path);
}

// Any absolute path without NUL comes back from its URI as exactly its bytes.
void checkPathRoundTrip(QByteArray bytes) {
    bytes.removeIf([](char c) { return c == '\0'; });
    bytes.prepend('/');
    const QString path = pathFromBytes(bytes);
    FUZZ_CHECK(pathBytes(path) == bytes);
    for (const QString& uri : {uriOf(bytes), textUriOf(bytes)}) {
        const auto back = localFileFromUri(uri);
        FUZZ_CHECK(back && *back == path);
    }
}

void checkCommandLine(const QByteArray& bytes) {
    // NUL ends each argument, as it does in a real argv.
    std::vector<QByteArray> args{QByteArrayLiteral("corvilo")};
    for (const QByteArray& arg : bytes.split('\0'))
        args.push_back(arg);
    std::vector<char*> argv;
    for (QByteArray& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const int argc = int(args.size());

    const CommandLine line = parseCommandLine(argc, argv.data());
    const QByteArray first = args[1];
    if (first == "--help" || first == "--version") {
        FUZZ_CHECK(line.action ==
                   (first == "--help" ? CommandLine::Action::help : CommandLine::Action::version));
        FUZZ_CHECK(line.file.isEmpty());
        return;
    }
    FUZZ_CHECK(line.action == CommandLine::Action::play);
    // The file is the arguments' exact bytes, joined by blanks.
    QByteArrayList named;
    for (int i = first == "--" ? 2 : 1; i < argc; ++i)
        named << args[size_t(i)];
    FUZZ_CHECK(pathBytes(line.file) == named.join(' '));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const int kind = input.ConsumeIntegralInRange(0, 3);
    const std::vector<char> rest = input.ConsumeRemainingBytes<char>();
    const QByteArray bytes(rest.data(), qsizetype(rest.size()));
    switch (kind) {
    case 0: // the bus carries UTF-8 text
        checkUri(QString::fromUtf8(bytes));
        break;
    case 1: // any UTF-16, lone surrogates too
        checkUri(
            QStringView(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2));
        break;
    case 2:
        checkCommandLine(bytes);
        break;
    default:
        checkPathRoundTrip(bytes);
        break;
    }
    return 0;
}

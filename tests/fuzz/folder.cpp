// A folder's names, any bytes in any number, through the play list: the mp4 test on every
// name, and the folder's order as the list loads it from disk.

#include "Check.h"

#include "platform/PathBytes.h"
#include "playback/PlayListData.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

// The test on the bytes themselves: from the last '.', ASCII letters lower-cased, "mp4"
// somewhere in it.
bool supportedBytes(const QByteArray& path) {
    const qsizetype dot = path.lastIndexOf('.');
    if (dot < 0)
        return false;
    QByteArray tail = path.mid(dot);
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return tail.contains("mp4");
}

// Whether the system can hold the bytes as a name in a folder.
bool isFileName(const QByteArray& name) {
    return !name.isEmpty() && name.size() <= 255 && !name.contains('/') && !name.contains('\0') &&
           name != "." && name != "..";
}

std::u16string_view units(const QString& text) {
    return std::u16string_view(QStringView(text).utf16(), std::size_t(text.size()));
}

enum class Kind { file, folder, fifo };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';

    FuzzedDataProvider input(data, size);
    PlayListData list;
    std::set<QByteArray> made;
    QByteArray first; // the file the list is loaded for
    std::size_t expected = 0;
    while (input.remaining_bytes() > 0) {
        const auto kind =
            input.PickValueInArray({Kind::file, Kind::file, Kind::folder, Kind::fifo});
        const std::string raw = input.ConsumeRandomLengthString(300);
        const QByteArray name(raw.data(), qsizetype(raw.size()));
        const QByteArray path = folder + name;
        // Every name, whether a folder could hold it or not.
        FUZZ_CHECK(list.isSupported(pathFromBytes(path)) == supportedBytes(path));
        FUZZ_CHECK(pathBytes(fileNameOf(pathFromBytes(path))) ==
                   path.mid(path.lastIndexOf('/') + 1));
        if (!isFileName(name) || made.count(name) != 0)
            continue;
        bool ok = false;
        switch (kind) {
        case Kind::file: {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            ok = fd >= 0 && ::close(fd) == 0;
            if (ok && first.isEmpty())
                first = path;
            if (ok && !name.startsWith('.') && supportedBytes(path))
                ++expected;
            break;
        }
        case Kind::folder:
            ok = ::mkdir(path.constData(), 0755) == 0;
            break;
        case Kind::fifo:
            ok = ::mkfifo(path.constData(), 0644) == 0;
            break;
        }
        FUZZ_CHECK(ok);
        made.insert(name);
    }

    const QString current = pathFromBytes(first.isEmpty() ? folder + "none.mp4" : first);
    const int count = list.loadFolder(current);
    // Exactly the supported, visible files, each by its exact bytes, in code-unit order,
    // the one loaded for marked current when it is among them.
    FUZZ_CHECK(count == int(expected));
    int currentIndex = -1;
    for (int i = 0; i < count; ++i) {
        const QString path = list.pathAt(i);
        const QByteArray bytes = pathBytes(path);
        FUZZ_CHECK(bytes.startsWith(folder));
        const QByteArray name = bytes.mid(folder.size());
        FUZZ_CHECK(made.count(name) == 1 && !name.startsWith('.') && supportedBytes(bytes));
        if (i > 0)
            FUZZ_CHECK(units(list.pathAt(i - 1)) < units(path));
        if (path == current)
            currentIndex = i;
    }
    FUZZ_CHECK(list.currentIndex() == currentIndex);

    for (const QByteArray& name : made) {
        const QByteArray path = folder + name;
        FUZZ_CHECK(::unlink(path.constData()) == 0 || ::rmdir(path.constData()) == 0);
    }
    return 0;
}

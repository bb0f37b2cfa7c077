// A file's movie header, any bytes: the text tracks its chapters point at, read from the
// header itself and from a file that holds it after another box.

#include "Check.h"

#include "playback/ChapterTextTracks.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>

namespace {

QByteArray be32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray moov(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::vector<bool> tracks = ChapterTextTracks::inMovie(moov);
    // At most one answer for each track box the bytes could hold.
    FUZZ_CHECK(tracks.size() <= std::size_t(moov.count("trak")));

    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("film.mov"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(be32(12) + QByteArray("ftypqt  "));
    file.write(be32(std::uint32_t(8 + moov.size())) + QByteArray("moov") + moov);
    file.close();
    FUZZ_CHECK(ChapterTextTracks::inFile(QFile::encodeName(path)) == tracks);
    return 0;
}

// Any bytes as an mp4 file: what FFmpeg's reader makes of a file's video tracks and of the
// text tracks its chapters point at, read from memory and from a file holding the same bytes.

#include "Check.h"

#include "playback/StreamFacts.h"

#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <cstdint>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // FFmpeg's reader says what it finds wrong with each input on stderr: thousands of lines.
    av_log_set_level(AV_LOG_QUIET);
    const StreamFacts facts = readStreamFacts(data, size);
    for (const VideoStreamFacts& f : facts.video) {
        // A sample aspect is both numbers or neither, and never negative.
        FUZZ_CHECK((f.sarNum > 0) == (f.sarDen > 0));
        FUZZ_CHECK(f.sarNum >= 0 && f.sarDen >= 0);
    }
    // Never more answers than tracks read.
    FUZZ_CHECK(facts.video.size() + facts.chapterText.size() <= std::size_t(maxStreamTracks));

    static QTemporaryDir dir;
    FUZZ_CHECK(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("film.mp4"));
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    file.close();
    const std::atomic<bool> never{false};
    FUZZ_CHECK(readStreamFacts(QFile::encodeName(path), never) == facts);
    return 0;
}

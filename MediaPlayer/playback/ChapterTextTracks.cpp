/*
 * Walks the box structure of a QuickTime or mp4 file to tell which text tracks hold chapter names.
 * inFile reads top-level box headers with pread until it meets "moov" and reads its body when
 * small enough; inMovie splits that body into trak boxes, takes each one's id, handler and chap
 * references, and flags every text track some chap reference names.
 */
#include "playback/ChapterTextTracks.h"

#include <QByteArrayView>
#include <algorithm>
#include <array>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

// Big-endian 32-bit value from four bytes; every caller has checked that four bytes remain.
std::uint32_t be32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return std::uint32_t(u[0]) << 24 | std::uint32_t(u[1]) << 16 | std::uint32_t(u[2]) << 8 | u[3];
}

std::uint64_t be64(const char* p) {
    return std::uint64_t(be32(p)) << 32 | be32(p + 4);
}

// One box inside a parent: its type and contents.
struct Box {
    QByteArrayView type;
    QByteArrayView body;
};

// The boxes of a parent's contents, in order; a box that runs past the end ends the list.
std::vector<Box> boxesIn(QByteArrayView data) {
    std::vector<Box> boxes;
    qsizetype at = 0;
    while (data.size() - at >= 8) {
        const char* p = data.data() + at;
        std::uint64_t size = be32(p);
        qsizetype header = 8;
        // Size 1 means a 64-bit size follows the type and the header is 16 bytes: a 40-byte box
        // then has a 24-byte body.
        if (size == 1) {
            if (data.size() - at < 16)
                break;
            size = be64(p + 8);
            header = 16;
        } else if (size == 0) {
            // Size 0 means the box runs to the end of the parent.
            size = std::uint64_t(data.size() - at);
        }
        // A size smaller than its own header or running past the parent stops the walk; boxes
        // found before it are kept.
        if (size < std::uint64_t(header) || size > std::uint64_t(data.size() - at))
            break;
        boxes.push_back(
            {data.sliced(at + 4, 4), data.sliced(at + header, qsizetype(size) - header)});
        at += qsizetype(size);
    }
    return boxes;
}

std::optional<QByteArrayView> child(QByteArrayView parent, const char* type) {
    for (const Box& box : boxesIn(parent))
        if (box.type == QByteArrayView(type, 4))
            return box.body;
    return std::nullopt;
}

struct Track {
    std::uint32_t id = 0;
    bool text = false;
    std::vector<std::uint32_t> chapters; // the tracks its chapter reference points at
};

Track trackOf(QByteArrayView trak) {
    Track track;
    if (const auto tkhd = child(trak, "tkhd"); tkhd && !tkhd->isEmpty()) {
        // Version 1 has 64-bit times before the id.
        const qsizetype idAt = tkhd->at(0) == 1 ? 20 : 12;
        if (tkhd->size() >= idAt + 4)
            track.id = be32(tkhd->data() + idAt);
    }
    if (const auto mdia = child(trak, "mdia"))
        if (const auto hdlr = child(*mdia, "hdlr"); hdlr && hdlr->size() >= 12) {
            // The handlers whose tracks the engine reads as timed text.
            const QByteArrayView handler = hdlr->sliced(8, 4);
            track.text = handler == "text" || handler == "sbtl" || handler == "tx3g";
        }
    if (const auto tref = child(trak, "tref"))
        for (const Box& ref : boxesIn(*tref))
            if (ref.type == "chap")
                for (qsizetype at = 0; at + 4 <= ref.body.size(); at += 4)
                    track.chapters.push_back(be32(ref.body.data() + at));
    return track;
}

// Reads exactly size bytes at offset; false at the end of the file or on an error.
bool readAt(int fd, std::int64_t offset, char* to, std::int64_t size) {
    while (size > 0) {
        // pread may return fewer bytes than asked, so the loop goes on from there; 0 (end of file)
        // or an error fails the read.
        const ssize_t got = ::pread(fd, to, std::size_t(size), off_t(offset));
        if (got <= 0)
            return false;
        to += got;
        offset += got;
        size -= got;
    }
    return true;
}

} // namespace

std::vector<bool> ChapterTextTracks::inMovie(const QByteArray& moov) {
    std::vector<Track> tracks;
    for (const Box& box : boxesIn(moov))
        if (box.type == "trak")
            tracks.push_back(trackOf(box.body));
    std::vector<bool> text;
    for (const Track& t : tracks) {
        if (!t.text)
            continue;
        // One entry per text track, in file order: true when any track's chapter list holds its
        // id.
        text.push_back(std::any_of(tracks.begin(), tracks.end(), [&](const Track& other) {
            return std::find(other.chapters.begin(), other.chapters.end(), t.id) !=
                   other.chapters.end();
        }));
    }
    return text;
}

std::vector<bool> ChapterTextTracks::inFile(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::vector<bool> found;
    // The top-level boxes, header by header, to the movie header wherever it is.
    std::int64_t at = 0;
    // At most 1000 top-level boxes are walked; a file without moov among them gives an empty
    // result.
    for (int boxes = 0; boxes < 1000; ++boxes) {
        std::array<char, 16> header{};
        if (!readAt(fd, at, header.data(), 8))
            break;
        std::int64_t size = be32(header.data());
        std::int64_t headerSize = 8;
        if (size == 1) {
            if (!readAt(fd, at + 8, header.data() + 8, 8))
                break;
            const std::uint64_t large = be64(header.data() + 8);
            // A size beyond INT64_MAX becomes 0, which the check below turns into the end of the
            // walk, as it does a top-level size 0.
            size = large > std::uint64_t(INT64_MAX) ? 0 : std::int64_t(large);
            headerSize = 16;
        }
        if (size < headerSize)
            break;
        if (QByteArrayView(header.data() + 4, 4) == "moov") {
            // A moov larger than maxMovieBytes, or one that cannot be read whole, leaves the
            // result empty.
            if (size - headerSize <= maxMovieBytes) {
                QByteArray moov(qsizetype(size - headerSize), Qt::Uninitialized);
                if (readAt(fd, at + headerSize, moov.data(), moov.size()))
                    found = inMovie(moov);
            }
            break;
        }
        at += size;
    }
    ::close(fd);
    return found;
}

#include "playback/ChapterTextTracks.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <initializer_list>

namespace {

QByteArray be32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

QByteArray box(const char* type, const QByteArray& body) {
    return be32(std::uint32_t(8 + body.size())) + QByteArray(type, 4) + body;
}

// A track: its id in a version 0 or 1 header, its handler, and the tracks its chapters are in.
QByteArray trak(std::uint32_t id, const char* handler,
                std::initializer_list<std::uint32_t> chap = {}, int version = 0) {
    QByteArray tkhd(version == 1 ? 20 : 12, '\0');
    tkhd[0] = char(version);
    tkhd += be32(id) + QByteArray(60, '\0');
    QByteArray hdlr = QByteArray(8, '\0') + QByteArray(handler, 4) + QByteArray(12, '\0');
    QByteArray body = box("tkhd", tkhd);
    if (chap.size() > 0) {
        QByteArray ids;
        for (std::uint32_t c : chap)
            ids += be32(c);
        body += box("tref", box("chap", ids));
    }
    return box("trak", body + box("mdia", box("mdhd", QByteArray(24, '\0')) + box("hdlr", hdlr)));
}

TEST(ChapterTextTracksTest, TellsTheTextTracksTheChaptersPointAtFromTheOthers) {
    // Video and sound refer to the chapter track, which comes between two subtitles.
    const QByteArray moov = box("mvhd", QByteArray(100, '\0')) + trak(1, "vide", {4}) +
                            trak(2, "soun", {4}, 1) + trak(3, "sbtl") + trak(4, "text", {}, 1) +
                            trak(5, "tx3g") + trak(6, "subp");
    EXPECT_EQ(ChapterTextTracks::inMovie(moov), std::vector<bool>({false, true, false}));
    EXPECT_EQ(ChapterTextTracks::inMovie(trak(1, "vide") + trak(2, "soun")), std::vector<bool>{});

    // Cut anywhere, or with sizes that say more than there is, it reads what it can and no more.
    for (int cut = 0; cut < moov.size(); ++cut)
        EXPECT_LE(ChapterTextTracks::inMovie(moov.left(cut)).size(), 3u) << cut;
    QByteArray lying = moov;
    lying.replace(0, 4, be32(0xFFFFFFF0));
    EXPECT_TRUE(ChapterTextTracks::inMovie(lying).empty());

    // In a file: after the other top-level boxes, one of them with a 64-bit size.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("film.mov"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(box("ftyp", "qt  \0\0\0\0qt  "));
    file.write(be32(1) + QByteArray("mdat") + be32(0) + be32(16 + 3) + QByteArray("abc"));
    file.write(box("moov", trak(1, "vide", {2}) + trak(2, "text")));
    file.close();
    EXPECT_EQ(ChapterTextTracks::inFile(QFile::encodeName(path)), std::vector<bool>({true}));
    EXPECT_TRUE(ChapterTextTracks::inFile(QFile::encodeName(dir.filePath("none.mov"))).empty());
}

} // namespace

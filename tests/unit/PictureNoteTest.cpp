/*
 * Checks layOutNote, which chooses a pixel size, a margin and the text shown for a note laid over
 * a picture. Each case fixes the picture rectangle, a pixel ratio and the text. It then requires
 * the shown text, measured at the chosen size, to fit inside the picture less one margin on each
 * side.
 */
#include "playback/PictureNote.h"

#include <QFont>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

// Measures with a default QFont at the note's pixel size, so the fit check holds for text drawn in
// the application's default family.
int advance(const NoteLayout& note) {
    QFont font;
    font.setPixelSize(note.pixelSize);
    return QFontMetrics(font).horizontalAdvance(note.shown);
}

const QString trackNote = QStringLiteral("Sound: French (2 of 2)");
const QString longName =
    QStringLiteral("Snapshot saved: ") + QString(60, u'x') + QStringLiteral(" 00-12-34.567.png");

// Whatever the picture, the note stays inside it: whole at the usual size where it fits,
// smaller where it does not, and cut short only at the smallest size.
TEST(PictureNoteTest, ShrinksThenCutsShortANoteWiderThanThePicture) {
    const struct {
        const char* name;
        QRect picture;
        qreal ratio;
        QString text;
        int pixelSize; // -1: smaller than the usual size, larger than the smallest
        bool whole;
    } cases[] = {
        {"wide picture: a fourteenth of its height", {0, 0, 1280, 720}, 1, trackNote, 51, true},
        {"narrow picture: made smaller, still whole", {0, 0, 200, 720}, 1, trackNote, -1, true},
        {"long name: the smallest size, cut short", {0, 0, 320, 180}, 1, longName, 10, false},
        {"twice as dense: its smallest size twice as many pixels",
         {0, 0, 640, 360},
         2,
         longName,
         20,
         false},
        {"a low picture keeps the smallest usual size", {0, 0, 1280, 100}, 1, trackNote, 12, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteLayout note = layOutNote(c.picture, c.ratio, c.text);
        if (c.pixelSize >= 0) {
            EXPECT_EQ(note.pixelSize, c.pixelSize);
        } else {
            EXPECT_LT(note.pixelSize, c.picture.height() / 14);
            EXPECT_GT(note.pixelSize, 10);
        }
        EXPECT_LE(note.margin, note.pixelSize / 2 + 1);
        EXPECT_LE(advance(note), c.picture.width() - 2 * note.margin) << "it spills over";
        if (c.whole) {
            EXPECT_EQ(note.shown, c.text);
        } else {
            // A note cut short ends in an ellipsis, and what comes before it must be the start of
            // the full text.
            EXPECT_TRUE(note.shown.endsWith(u'…')) << note.shown.toStdString();
            EXPECT_TRUE(c.text.startsWith(note.shown.chopped(1))) << note.shown.toStdString();
        }
    }
}

} // namespace

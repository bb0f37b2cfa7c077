#include "playback/PictureNote.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>

NoteLayout layOutNote(const QRect& picture, qreal ratio, const QString& text) {
    QFont font;
    const int logicalHeight = int(picture.height() / ratio);
    font.setPixelSize(int(std::clamp(logicalHeight / 14, 12, 96) * ratio));
    int margin = font.pixelSize() / 2;
    // A note wider than the picture (a long file name in it) is made smaller to fit.
    const int room = picture.width() - 2 * margin;
    const int wide = QFontMetrics(font).horizontalAdvance(text);
    if (room > 0 && wide > room) {
        font.setPixelSize(std::max(int(10 * ratio), font.pixelSize() * room / wide));
        margin = std::min(margin, font.pixelSize() / 2);
    }
    const QString shown =
        QFontMetrics(font).elidedText(text, Qt::ElideRight, picture.width() - 2 * margin);
    return {font.pixelSize(), margin, shown};
}
